<?php require __DIR__ . '/includes/header.php'; ?>
<h1>About us</h1>
<p>A small example site, packed by Quillpack into one installer script.</p>
<p><a href="index.php">Back</a></p>
<?php require __DIR__ . '/includes/footer.php'; ?>
