<?php
require __DIR__ . '/includes/header.php';
$visitor = isset($_GET['name']) ? $_GET['name'] : 'visitor';
?>
<h1>Welcome, <?php echo htmlspecialchars($visitor, ENT_QUOTES); ?>!</h1>
<p><img src="img/logo.png" alt="Logo"></p>
<p>Read <a href="about us.php">about us</a> or the <a href="it's-new.php">news</a>.</p>
<?php require __DIR__ . '/includes/footer.php'; ?>
