<?php
# The program that ends every installer script, behind its data part ($files, $PROJ_NAME,
# $PROJ_INDEX). The build embeds this file: every line after the first, apart from lines like
# this one (a "#" after any tabs), is a line of the code block, and each @NAME@ is filled in:
# the two pictures, laid out like a file entry's text, and the product page address.
# Two lines end with a blank on purpose: the logo's assignment and the Content-Disposition
# header. It has to run on every PHP from 5.2 on: no short arrays, no closures, no ?:, no
# namespaces, no functions newer than 5.2.
$images = array();
$images['loading'] = '@LOADING_IMAGE@';
$images['qLp-Logo'] = '@LOGO_IMAGE@'; 

function HtmlForm($text) {
	return htmlspecialchars($text, ENT_QUOTES, 'ISO-8859-1');
}

function ScriptForm($text) {
	return strtr($text, array('\\' => '\\\\', "'" => "\\'", '"' => '\\"', "\r" => '\\r', "\n" => '\\n', '<' => '\\x3C'));
}

function ForceDirectories($path) {
	$dirs = explode('/',$path);
	$numdirs = count($dirs);
	for ($i = 1; $i <= $numdirs; $i++) {
		$newpath = '';
		for ($z = 0; $z <= $i-1; $z++) {
			$newpath .= $dirs[$z] . '/';
		}
		@mkdir($newpath);
	}
	return is_dir($path);
}

function ExtractFile($path) {
	global $files;
	echo 'Extracting ' . HtmlForm($path) . '...';
	$info = pathinfo($path);
	$dir = $info['dirname'];
	ForceDirectories($dir);
	# Only a write that stored every byte counts: an old file that cannot be opened for
	# writing still is a regular file, and a failed open must not reach fwrite.
	$fhandle = fopen($path,'w');
	$data = base64_decode($files[$path]);
	$written = $fhandle && fwrite($fhandle,$data) === strlen($data);
	if ($fhandle && !fclose($fhandle)) { $written = false; }
	if ($written && is_file($path)) { echo " [ ok ]\n"; }
	  else { die(" [ NOT OK - ABORTING ]"); }
}

function Image($img) {
	global $images;
	header('Content-type: image/jpeg');
	header('Content-Disposition: inline; filename="qLp-'.rand(1,9999).'.jpg"');	
	die(base64_decode($images[$img]));
}

$action = $_GET['action'];

if ($action == "image") {
	Image($_GET['name']);
}

if ($action == "install") {
	echo "<pre>";
	foreach ($files as $filename=>$content) {
		ExtractFile($filename);
	}
	$js = implode("\r\n", array(
'<script>',
'function goto() {',
	"\twindow.parent.location = '" . ScriptForm($PROJ_INDEX) . "';",
'}',
'window.setTimeout(\'goto()\',5000);',
'</script>'));
	echo "\nDone. Now redirecting to " . HtmlForm($PROJ_INDEX) . '...</pre><p><b>PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!</b></p>';
	die ($js);
}

if (!$action) {
$PHP_SELF = $_SERVER['PHP_SELF'];
?>
<html>
<head>
<title>Quillpack - <?php echo HtmlForm($PROJ_NAME); ?> installation</title>
<style type="text/css">
<!--
.style1 {
	font-family: Verdana, Arial, Helvetica, sans-serif;
	font-weight: bold;
	font-size: 24px;
}
body,td,th {
	font-family: Verdana, Arial, Helvetica, sans-serif;
	font-size: 12px;
}
-->
</style>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" /></head>
<body>
<table border="0" width="100%">
<tr>
<td align="left" valign="middle"><div id='dynamic'><span class="style1"><?php echo HtmlForm($PROJ_NAME); ?> installation </span></div></td>
<td align="right" valign="middle"><a href="@PRODUCT_PAGE@" target="_blank"><img src="<?php echo HtmlForm($PHP_SELF); ?>?action=image&name=qLp-Logo" alt="qLp Logo" border="0" /></a></td>
</tr>
</table>
<p>This one file script will extract <?php echo HtmlForm($PROJ_NAME); ?>'s files into folder where is this script itself and then it will navigate to the <?php echo HtmlForm($PROJ_NAME); ?>'s index file. </p>
<script language="javascript1.2">
function start() {
var dyn = document.getElementById('dynamic');
dyn.innerHTML = '<img src="<?php echo ScriptForm(HtmlForm($PHP_SELF)); ?>?action=image&name=loading" alt="Loading..." border="0" /> <span class="style1">Installing <?php echo ScriptForm(HtmlForm($PROJ_NAME)); ?>...</span>';
}
</script>
<p align="center" class="style1"> &gt;&gt; <a href="<?php echo HtmlForm($PHP_SELF); ?>?action=install" target="progress" onclick="start();">BEGIN INSTALLATION</a> &lt;&lt; </p>
<p align="center">
<iframe width="100%" height="350" name="progress">Your browser doesn't have support for IFRAMES. Upgrade yout browser then try again...</iframe>
</p>
</body>
</html>
<?php
}
?>
