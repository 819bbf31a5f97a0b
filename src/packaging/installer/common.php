<?php
# What both installer programs share: the ordinary one (code_block.php) and the one installed
# in steps (large_installer.php) take each part in where a line /*@COMMON NAME@*/ stands. A
# part runs from its line /*@PART NAME@*/ to the next one, without the empty lines that end
# it. Lines like this one (a "#" or "//" after any tabs) are notes that no program ships; the
# gate's marks (gate.php), the compressed installer's ("#+deflate ", "  #-deflate") and the
# @NAME@ fillings are those of the programs that take a part.
# Two lines end with a blank on purpose: the logo's assignment and the Content-Disposition
# header. It has to run on every PHP from 5.2 on: no short arrays, no closures, no ?:, no
# namespaces, no functions newer than 5.2.

/*@PART images@*/
$images = array();
$images['loading'] = '@LOADING_IMAGE@';
$images['qLp-Logo'] = '@LOGO_IMAGE@'; 

/*@PART text@*/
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

/*@PART files@*/
# What a temporary holds in place of the file's first bytes until it takes the file's name:
# asked for over the web, it runs and ends at once instead of showing the project's source.
function TempGuard() {
	return '<?php __halt_compiler();';
}

# The temporary beside a file: a name that the server runs rather than sends, and a short one
# where the file's own name leaves no room for the suffix.
function TempName($path) {
	$cut = strrpos($path, '/');
	$folder = $cut === false ? '' : substr($path, 0, $cut + 1);
	if (strlen($path) - strlen($folder) + 9 <= 255) { return $path . '.~tmp.php'; }
	return $folder . '~qp0.~tmp.php';
}

function RemoveFile($name) {
	if (is_link($name) || file_exists($name)) { @unlink($name); }
}

# Whether a full path is the folder base or lies below it; Windows ignores case.
function PathBelow($real, $base) {
	$prefix = rtrim($base, '/\\') . DIRECTORY_SEPARATOR;
	if (DIRECTORY_SEPARATOR == '\\') { return strcasecmp($real, $base) == 0 || strncasecmp($real, $prefix, strlen($prefix)) == 0; }
	return $real === $base || strncmp($real, $prefix, strlen($prefix)) == 0;
}

# Whether the folders on the way to a file, as far as they exist, are real folders below the
# installer's own: through a link planted on the server the file would be written elsewhere.
function FolderIsSafe($dir) {
	static $base = null;
	if ($base === null) { $base = realpath(dirname(__FILE__)); }
	$path = '';
	foreach (explode('/', $dir) as $part) {
		$path .= $part;
		clearstatcache();
		if (is_link($path)) { return false; }
		if (!file_exists($path)) { return true; }
		$real = realpath($path);
		if ($real === false || $base === false || !PathBelow($real, $base)) { return false; }
		$path .= '/';
	}
	return true;
}

# An existing file's permission bits, which its replacement keeps; -1 where no file stands, or
# a link, which the file replaces; false for what may not be replaced: a folder, or a file that
# the server's user may not write.
function TargetMode($path) {
	clearstatcache();
	if (is_link($path) || !file_exists($path)) { return -1; }
	if (!is_file($path) || !is_writable($path)) { return false; }
	return fileperms($path) & 0777;
}

# A temporary opened new, guard first. What stands under its name (a leftover, or a link
# planted there) goes first, and the exclusive open never follows a link.
function OpenTemp($temp) {
	RemoveFile($temp);
	$out = @fopen($temp, 'xb');
	if ($out && fwrite($out, TempGuard()) !== strlen(TempGuard())) {
		fclose($out);
		$out = false;
	}
	if (!$out) { RemoveFile($temp); }
	return $out;
}

# The guard gives way to the file's first bytes, and the complete temporary takes the file's
# name and the old file's permission bits. The caller removes the temporary on failure.
function PlaceFile($temp, $path, $first, $size, $mode) {
	clearstatcache();
	if (is_link($temp) || $mode === false) { return false; }
	$out = @fopen($temp, 'r+b');
	if (!$out) { return false; }
	$placed = fwrite($out, $first) === strlen($first) && fflush($out)
		&& ($size >= strlen(TempGuard()) || ftruncate($out, $size))
		&& fseek($out, 0) === 0 && ($first === '' || fread($out, strlen($first)) === $first);
	if (!fclose($out) || !$placed) { return false; }
	clearstatcache();
	if (filesize($temp) !== $size) { return false; }
	if ($mode >= 0 && FunctionUsable('chmod')) { @chmod($temp, $mode); }
	if (!@rename($temp, $path)) {
		# Windows' PHP before 5.3 does not rename over an existing file.
		if (!(is_link($path) || is_file($path)) || !@unlink($path) || !@rename($temp, $path)) { return false; }
	}
	clearstatcache();
	return is_file($path) && !is_link($path);
}

/*@PART lock@*/
# The lock that lets one installation run at a time: a file beside the installer, under a name
# that the server runs rather than sends; behind its guard the running installation's record.
function LockName() {
	return dirname(__FILE__) . '/~qp.~lock.php';
}

# The lock, taken without waiting: its handle; false while another run holds it; null where no
# lock file can be made or written (a folder or a lock file the server may not write), which
# the run refuses.
function TakeLock() {
	$name = LockName();
	for ($try = 0; $try < 5; $try++) {
		if (is_link($name)) { @unlink($name); }
		$lock = @fopen($name, 'a+b');
		if (!$lock) { return null; }
		if (!flock($lock, LOCK_EX | LOCK_NB)) {
			fclose($lock);
			return false;
		}
		# A run that ended removes the file it held: only the file under the name locks.
		clearstatcache();
		$held = fstat($lock);
		$named = @stat($name);
		if ($named && $held['ino'] == $named['ino'] && $held['dev'] == $named['dev']) { return $lock; }
		fclose($lock);
	}
	return false;
}

# The file goes while it is still locked, so that nobody locks it in between; Windows removes
# no open file, and it goes there once closed.
function ReleaseLock($lock, $remove) {
	if (!$lock) { return; }
	$left = $remove && !@unlink(LockName());
	flock($lock, LOCK_UN);
	fclose($lock);
	if ($left) { @unlink(LockName()); }
}

/*@PART server@*/
# Whether the server lets the installer call a function: PHP 8 removes what disable_functions
# names, older PHP keeps it and refuses each call.
function FunctionUsable($name) {
	static $disabled = null;
	if ($disabled === null) {
		$disabled = function_exists('ini_get') ? explode(',', strtolower(str_replace(' ', '', (string) ini_get('disable_functions')))) : array();
	}
	return function_exists($name) && !in_array(strtolower($name), $disabled, true);
}

# The first of the functions that the server has disabled, '' where all are there. Those that
# only refine the result (chmod, touch) are not asked for: the run goes on without them.
function MissingFunction($needed) {
	foreach ($needed as $name) {
		if (!FunctionUsable($name)) { return $name; }
	}
	return '';
}

function MissingFunctionText($name) {
	return 'This server has disabled the PHP function ' . $name . '(), which the installer needs: nothing has been written. Ask the host to enable ' . $name . '() for this site, then run the installation again.';
}

# Why a file cannot be written where it goes, asked before anything is written; '' where it can.
# A folder still to be made is made in the nearest one that stands, which the server's user must
# write, as it must the folder of an existing file, for the temporary and the rename.
function TargetProblem($path) {
	clearstatcache();
	if (!is_link($path) && file_exists($path)) {
		if (!is_file($path)) { return 'A folder stands where this file goes: remove or rename it'; }
		if (!is_writable($path)) { return 'The web server\'s user may not write this file: make it writable for that user, or remove it'; }
	}
	$info = pathinfo($path);
	return FolderProblem($info['dirname'], false);
}

# What keeps the folders of a path ('.' for none) from being made and written in: a file where
# one of them goes, or the last of them that stands, which the server may not write in. An
# empty folder that stands already is written in by nobody.
function FolderProblem($dir, $empty) {
	clearstatcache();
	$folder = '.';
	if ($dir !== '.') {
		foreach (explode('/', $dir) as $part) {
			$next = $folder === '.' ? $part : $folder . '/' . $part;
			if (is_link($next) || !file_exists($next)) { break; }
			if (!is_dir($next)) { return 'A file stands where the folder ' . HtmlForm($next) . ' goes: remove or rename it'; }
			$folder = $next;
		}
	}
	if ($empty && $folder === $dir) { return ''; }
	if (!is_writable($folder)) { return 'The web server\'s user may not write in the folder ' . ($folder === '.' ? 'of this installation script' : HtmlForm($folder)) . ': give that user write permission there'; }
	return '';
}

function TargetProblemText($problem) {
	return "\n" . $problem . '. Nothing has been written; run the installation again once that is done.';
}

function LockProblemText() {
	return 'The installer cannot write its lock file ~qp.~lock.php beside itself: nothing has been written. Let the web server\'s user write in this folder and the lock file, or remove the lock file, then run the installation again.';
}

# Output compression holds the progress back and, cut short, leaves a blank page; a visitor who
# goes away does not stop an installation half-way.
function PlainAnswers() {
	if (FunctionUsable('ini_set')) { @ini_set('zlib.output_compression', '0'); }
	if (FunctionUsable('ignore_user_abort')) { @ignore_user_abort(true); }
}

/*@PART request@*/
# Link previews and prefetchers ask with HEAD: only a GET, as the page's link sends, installs.
function IsGetRequest() {
	return !isset($_SERVER['REQUEST_METHOD']) || $_SERVER['REQUEST_METHOD'] === 'GET';
}

# A name this server would read as a path outside the installer's folder, or (where the
# separator is "\") as another folder, a drive or a data stream.
function UnsafeName($name, $separator) {
	if (strlen($name) == 0 || $name[0] == '/' || strpos($name, "\0") !== false) { return true; }
	if ($separator == '\\' && strpbrk($name, '\\:') !== false) { return true; }
	foreach (explode('/', $name) as $part) {
		if ($part === '..') { return true; }
		# Windows drops the dots and blanks that end a name: "... " is ".." there.
		if ($separator == '\\' && $part !== '.' && rtrim($part, '. ') === '') { return true; }
	}
	return false;
}

/*@PART same@*/
# The same file under two names: by its file id, or where PHP gives none (older PHP on
# Windows) by its full path, whose case Windows ignores.
function SameFile($a, $b) {
	$first = @stat($a);
	$second = @stat($b);
	if (!$first || !$second) { return false; }
	if ($first['ino']) { return $first['dev'] == $second['dev'] && $first['ino'] == $second['ino']; }
	return strcasecmp(realpath($a), realpath($b)) == 0;
}

/*@PART answers@*/
function DeleteInstaller($self) {
	@unlink($self);
	clearstatcache();
	return !file_exists($self);
}

# The address of a relative name: each part between "/" encoded, so that "#", "?" and "%"
# stay part of the name.
function UrlForm($path) {
	return implode('/', array_map('rawurlencode', explode('/', $path)));
}

function Image($img) {
	global $images;
	header('Content-type: image/jpeg');
	header('Content-Disposition: inline; filename="qLp-'.rand(1,9999).'.jpg"');	
	die(base64_decode($images[$img]));
}

/*@PART closing@*/
	# Left on the server, the installer would let any visitor revert the site.
	if ($replaced) { $closing = 'This installation script was replaced by the project\'s file of the same name.'; }
	  elseif ($AFTER_INSTALL == 'keep') { $closing = 'PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!'; }
	  elseif (DeleteInstaller(__FILE__)) { $closing = 'This installation script has been deleted from the server.'; }
	  else { $closing = 'This installation script could not delete itself. PLEASE DELETE IT NOW!!!'; }
	echo "\nDone. Now redirecting to " . HtmlForm($PROJ_INDEX) . '...</pre><p><b>' . $closing . '</b></p>';

/*@PART page@*/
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
<td align="right" valign="middle"><a href="@PRODUCT_PAGE@" target="_blank"><img src="<?php echo HtmlForm(UrlForm($PHP_SELF)); ?>?action=image&name=qLp-Logo" alt="qLp Logo" border="0" /></a></td>
</tr>
</table>
<p>This one file script will extract <?php echo HtmlForm($PROJ_NAME); ?>'s files into folder where is this script itself and then it will navigate to the <?php echo HtmlForm($PROJ_NAME); ?>'s index file. </p>
#+deflate <p><?php echo HtmlForm(InflaterNote()); ?></p>
<script language="javascript1.2">
# Asked for when the page loads: the installation run deletes the script when it ends, which
# can be before the browser asks for the picture that start() shows.
new Image().src = '<?php echo ScriptForm(UrlForm($PHP_SELF)); ?>?action=image&name=loading';
# Set by start(): the frame's loads before it are those of its empty page.
var started = false;
function start() {
started = true;
var dyn = document.getElementById('dynamic');
dyn.innerHTML = '<img src="<?php echo ScriptForm(HtmlForm(UrlForm($PHP_SELF))); ?>?action=image&name=loading" alt="Loading..." border="0" /> <span class="style1">Installing <?php echo ScriptForm(HtmlForm($PROJ_NAME)); ?>...</span>';
}
# The frame's answer has come: one that does not go on to the first file ended the run, and
# the page says so, and what failed, in place of "Installing...".
function ended(frame) {
if (!started) { return; }
var why = '';
try {
	if (typeof frame.contentWindow.goto == 'function') { return; }
	var body = frame.contentWindow.document.body;
	var text = body ? body.textContent.replace(/^\s+|\s+$/g, '') : '';
	if (text == '') { why = 'The server answered with an empty page: PHP stopped before the installer could say why, most often at memory_limit or max_execution_time. The server\'s error log tells.'; }
	else if (body.getElementsByTagName('pre').length > 0) { why = 'The installer says why below.'; }
	else { why = 'The server answered with a page of its own: ' + text.split('\n')[0]; }
} catch (e) {
	why = 'The connection to the server broke off before the installer answered.';
}
var dyn = document.getElementById('dynamic');
dyn.innerHTML = '<span class="style1">Installation stopped</span><br />';
dyn.appendChild(document.createTextNode(why));
}
</script>
<p align="center" class="style1"> &gt;&gt; <a href="<?php echo HtmlForm(UrlForm($PHP_SELF)); ?>?action=install" target="progress" onclick="start();">BEGIN INSTALLATION</a> &lt;&lt; </p>  #-gate
#+gate <form method="post" action="<?php echo HtmlForm(UrlForm($PHP_SELF)); ?>?action=install" target="progress" accept-charset="UTF-8" onsubmit="start();">
#+gate <p align="center"><label for="password">Installer password:</label> <input type="password" name="password" id="password" autocomplete="current-password" /></p>
#+gate <p align="center" class="style1"> &gt;&gt; <input type="submit" class="style1" value="BEGIN INSTALLATION" /> &lt;&lt; </p>
#+gate </form>
<p align="center">
<iframe width="100%" height="350" name="progress" onload="ended(this);">Your browser doesn't have support for IFRAMES. Upgrade yout browser then try again...</iframe>
</p>
</body>
</html>
