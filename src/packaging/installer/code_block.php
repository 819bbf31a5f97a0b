<?php
# The program that ends every installer script, behind its data part ($files, $PROJ_NAME,
# $PROJ_INDEX). The build embeds this file: every line after the first, apart from notes like
# this one (a "#" or "//" after any tabs), is a line of the code block; each /*@COMMON NAME@*/
# is that part of common.php, which the program installed in steps shares, and each @NAME@ is
# filled in: the two pictures, laid out like a file entry's text, the product page address,
# and what the run does with the installer once every file is written ('delete' or 'keep'). A
# protected installer has the password gate (gate.php) in place of /*@GATE@*/ and each line
# that begins "#+gate " without that mark; an open one leaves those out, and keeps each line
# that ends "  #-gate" without that mark. The marks "#+deflate " and "  #-deflate" and the line
# /*@INFLATER deflated_entries@*/ do the same for a compressed installer (inflate.php and
# deflated_entries.php in place of that line). It has to run on every PHP from 5.2 on.
/*@COMMON images@*/

/*@COMMON text@*/

function ExtractFile($path) {
	global $files;
	echo 'Extracting ' . HtmlForm($path) . '...';
	# Decoded before anything is made or opened: when PHP runs out of memory here, an
	# existing file keeps its content.
	$data = base64_decode($files[$path]);  #-deflate
#+deflate 	$data = EntryData($path);
	$info = pathinfo($path);
	$dir = $info['dirname'];
	ForceDirectories($dir);
	if (FolderIsSafe($dir) && WriteFile($path, $data)) { echo " [ ok ]\n"; }
	  else { die(" [ NOT OK - ABORTING ]"); }
}

# An empty folder of the project, made where nothing stands in its way.
function MakeFolder($path) {
	echo 'Making folder ' . HtmlForm($path) . '...';
	if (FolderIsSafe($path) && ForceDirectories($path) && FolderIsSafe($path)) { echo " [ ok ]\n"; }
	  else { die(" [ NOT OK - ABORTING ]"); }
}

/*@COMMON files@*/

# Writes a file in full beside its name first: a full disk or a run that dies leaves the old
# file as it was.
function WriteFile($path, $data) {
	global $TEMP;
	$mode = TargetMode($path);
	if ($mode === false) { return false; }
	$TEMP = TempName($path);
	$out = OpenTemp($TEMP);
	if (!$out) { return false; }
	$size = strlen($data);
	$guard = strlen(TempGuard());
	$written = true;
	# In pieces: a copy of the whole would double the memory the run needs.
	for ($at = $guard; $written && $at < $size; $at += 1048576) {
		$piece = substr($data, $at, 1048576);
		$written = fwrite($out, $piece) === strlen($piece);
	}
	if (!fclose($out)) { $written = false; }
	if (!$written || !PlaceFile($TEMP, $path, substr($data, 0, $guard), $size, $mode)) {
		RemoveFile($TEMP);
		$TEMP = '';
		return false;
	}
	$TEMP = '';
	return true;
}

/*@COMMON lock@*/

# Every way out of an installation run: no temporary stays behind, and the lock goes. By then
# the server may have changed the working folder, so the temporary goes by its full path.
function EndRun() {
	global $TEMP, $LOCK;
	if ($TEMP !== '') { RemoveFile(dirname(__FILE__) . '/' . $TEMP); }
	ReleaseLock($LOCK, true);
}

/*@COMMON server@*/

# Where the host's settings keep compression on, its buffer stays: ended, it would leave the
# rest of the answer unreadable behind what it sent compressed.
function CompressionBuffer() {
	$handlers = ob_list_handlers();
	return end($handlers) === 'zlib output compression';
}

/*@COMMON request@*/

# Every target checked before the first file is written.
function CheckTargets() {
	global $files, $folders;
	foreach ($files as $name=>$content) {
		$problem = TargetProblem($name);
		if ($problem !== '') { die('Checking ' . HtmlForm($name) . '... [ NOT OK - ABORTING ]' . TargetProblemText($problem)); }
	}
	foreach ($folders as $name) {
		$problem = FolderProblem($name, true);
		if ($problem !== '') { die('Checking ' . HtmlForm($name) . '... [ NOT OK - ABORTING ]' . TargetProblemText($problem)); }
	}
}

function CheckNames($separator) {
	global $files;
	foreach ($files as $name=>$content) {
		if (UnsafeName($name, $separator)) { die('Unsafe file name: ' . HtmlForm($name) . ' [ NOT OK - ABORTING ]'); }
		$info = pathinfo($name);
		if (!FolderIsSafe($info['dirname'])) { die('Linked folder on the way to ' . HtmlForm($name) . ' [ NOT OK - ABORTING ]'); }
	}
}

# The empty folders' names, checked as the files' are; only an installer of a project with
# an empty folder has $folders.
function CheckFolderNames($separator) {
	global $folders;
	if (!isset($folders)) { $folders = array(); }
	foreach ($folders as $name) {
		if (UnsafeName($name, $separator)) { die('Unsafe folder name: ' . HtmlForm($name) . ' [ NOT OK - ABORTING ]'); }
		if (!FolderIsSafe($name)) { die('Linked folder on the way to ' . HtmlForm($name) . ' [ NOT OK - ABORTING ]'); }
	}
}

# memory_limit in bytes, from its forms "134217728", "128M", "1G", "512K"; 0 or less for none.
function MemoryBytes($setting) {
	$setting = trim($setting);
	$bytes = (float) $setting;
	$unit = strtolower(substr($setting, -1));
	if ($unit == 'k') { $bytes *= 1024; }
	if ($unit == 'm') { $bytes *= 1048576; }
	if ($unit == 'g') { $bytes *= 1073741824; }
	return $bytes;
}

# base64_decode takes as much memory as the text it decodes, and the run holds one decoded
# entry at a time: the largest one sets what the run needs beyond what PHP already holds.
function CheckMemory() {
	global $files;
	$largest = '';
	$need = 0;
	foreach ($files as $name=>$content) {
		if (strlen($content) >= $need) { $largest = $name; $need = strlen($content); }  #-deflate
#+deflate 		if (EntryNeed($content) >= $need) { $largest = $name; $need = EntryNeed($content); }
	}
	$need += (FunctionUsable('memory_get_usage') ? memory_get_usage(true) : 0) + 2097152;
	$limit = MemoryBytes(ini_get('memory_limit'));
	if ($limit <= 0 || $need <= $limit) { return; }
	$wanted = sprintf('%.0fM', ceil($need / 1048576));
	if (function_exists('ini_set')) { @ini_set('memory_limit', $wanted); }
	$raised = MemoryBytes(ini_get('memory_limit'));
	if ($raised > 0 && $raised < $need) { die('Not enough memory: ' . HtmlForm($largest) . ' needs about ' . $wanted . ', and memory_limit is ' . HtmlForm(ini_get('memory_limit')) . ', which this server does not let the installer raise. Set memory_limit to ' . $wanted . ' or more (php.ini or .htaccess) and run the installation again. [ NOT OK - ABORTING ]'); }
}

# Reports in the page a fatal error that ended the run, for which PHP itself shows nothing.
function ReportFatalError() {
	$error = FunctionUsable('error_get_last') ? error_get_last() : null;
	if ($error && ($error['type'] & (E_ERROR | E_PARSE | E_CORE_ERROR | E_COMPILE_ERROR | E_USER_ERROR | E_RECOVERABLE_ERROR))) {
		$reason = explode("\n", $error['message']);
		echo " [ NOT OK - ABORTING ]\nPHP error: " . HtmlForm(str_replace(dirname(__FILE__) . DIRECTORY_SEPARATOR, '', $reason[0]));
		if (strpos($reason[0], 'Maximum execution time') === 0) { echo "\nThis project is too large to install in one request on this server. Pack it in the layout installed in steps (one file installed in steps; quillpack-cli --large), whose installer works within max_execution_time."; }
	}
}

/*@COMMON same@*/

# Whether writing the entries writes over the installer itself: the file that stays then is
# the project's, not the installer.
function InstallerIsEntry($self) {
	global $files;
	foreach ($files as $name=>$content) {
		if (SameFile($name, $self)) { return true; }
	}
	return false;
}

/*@COMMON answers@*/
/*@GATE@*/

/*@INFLATER deflated_entries@*/
$AFTER_INSTALL = '@AFTER_INSTALL@';
$TEMP = '';
$LOCK = null;
$action = $_GET['action'];

if ($action == "image") {
	Image($_GET['name']);
}

if ($action == "install" && IsGetRequest()) {  #-gate
#+gate if ($action == "install" && GatePassword(false)) {
	PlainAnswers();
	# Progress goes out as it is made: PHP throws away what its buffers hold when it runs out
	# of memory.
	while (ob_get_level() > 0 && !CompressionBuffer() && @ob_end_flush()) { }
	echo "<pre>";  #-deflate
#+deflate 	echo "<pre>" . HtmlForm(InflaterNote()) . "\n";
	$missing = MissingFunction(array('fopen', 'fclose', 'fwrite', 'fread', 'fflush', 'fseek', 'ftruncate', 'fstat', 'flock', 'rename', 'unlink', 'mkdir', 'realpath', 'is_link', 'file_exists', 'is_file', 'is_dir', 'is_writable', 'filesize', 'fileperms', 'stat', 'clearstatcache', 'pathinfo', 'base64_decode', 'ini_get', 'register_shutdown_function'));
	if ($missing !== '') { die(MissingFunctionText($missing) . ' [ NOT OK - ABORTING ]'); }
	register_shutdown_function('ReportFatalError');
	# Every check before the first file is written.
	CheckNames(DIRECTORY_SEPARATOR);
	CheckFolderNames(DIRECTORY_SEPARATOR);
	CheckTargets();
	CheckMemory();
	$LOCK = TakeLock();
	if ($LOCK === null) { die(LockProblemText() . ' [ NOT OK - ABORTING ]'); }
	if ($LOCK === false) { die('Another installation is running here. Wait for it to end: this one has written nothing.'); }
	register_shutdown_function('EndRun');
	# What a run that died left behind.
	foreach ($files as $filename=>$content) {
		RemoveFile(TempName($filename));
	}
	$replaced = InstallerIsEntry(__FILE__);
	foreach ($files as $filename=>$content) {
		ExtractFile($filename);
	}
	foreach ($folders as $folder) {
		MakeFolder($folder);
	}
	$js = implode("\r\n", array(
'<script>',
'function goto() {',
	"\twindow.parent.location = '" . ScriptForm(UrlForm($PROJ_INDEX)) . "';",
'}',
'window.setTimeout(\'goto()\',5000);',
'</script>'));
	/*@COMMON closing@*/
	die ($js);
}

if (!$action) {
$PHP_SELF = $_SERVER['PHP_SELF'];
?>
/*@COMMON page@*/
<?php
}
?>
