<?php require __DIR__ . '/includes/header.php'; ?>
<h1>News</h1>
<p>Today is <?php echo date('l, j F Y'); ?>.</p>
<p><a href="index.php">Back</a></p>
<?php require __DIR__ . '/includes/footer.php'; ?>
