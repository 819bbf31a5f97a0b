<?php
# The program of the installers installed in steps (one file, or program and data files),
# which follows the project variables and $AFTER_INSTALL ('delete' or 'keep'). The build embeds
# it as it does code_block.php, with the same notes left out, the same parts of common.php and
# the same marks and fillings (in a compressed installer, inflate.php and deflated_steps.php in
# place of /*@INFLATER deflated_steps@*/); its data follows the line __halt_compiler() that the
# writer ends it with. It has to run on every PHP from 5.2 on.
/*@COMMON images@*/

/*@COMMON text@*/

/*@COMMON files@*/

/*@COMMON lock@*/

/*@COMMON server@*/

/*@COMMON request@*/

/*@COMMON same@*/

/*@COMMON answers@*/
/*@GATE@*/

// All 32 bits set, whatever the size of PHP's integers.
function Mask32() {
	return (1 << 31) | 0x7FFFFFFF;
}

function CrcTable() {
	static $table = null;
	if ($table === null) {
		$table = array();
		for ($i = 0; $i < 256; $i++) {
			$c = $i;
			for ($k = 0; $k < 8; $k++) {
				$c = ($c & 1) ? ((0x76DC4190 << 1) ^ (($c >> 1) & 0x7FFFFFFF)) : (($c >> 1) & 0x7FFFFFFF);
				$c = $c & Mask32();
			}
			$table[$i] = $c;
		}
	}
	return $table;
}

// crc32() takes no starting value, so a checksum carried from piece to piece (and from
// request to request) is continued through four bytes that bring the register from its
// start to the state the earlier pieces left: crc32(CrcBridge(crc32(A)) . B) == crc32(A . B).
function CrcBridge($crc) {
	$t = CrcTable();
	static $byTop = null;
	if ($byTop === null) {
		$byTop = array();
		for ($i = 0; $i < 256; $i++) {
			$byTop[($t[$i] >> 24) & 0xFF] = $i;
		}
	}
	$m = Mask32();
	$target = ~$crc & $m;
	$index = array();
	for ($k = 3; $k >= 0; $k--) {
		$i = $byTop[($target >> 24) & 0xFF];
		$index[$k] = $i;
		$target = (($target ^ $t[$i]) << 8) & $m;
	}
	$reg = $m;
	$bytes = '';
	for ($k = 0; $k < 4; $k++) {
		$bytes .= chr(($reg ^ $index[$k]) & 0xFF);
		$reg = ((($reg >> 8) & 0xFFFFFF) ^ $t[$index[$k]]) & $m;
	}
	return $bytes;
}

function CrcHex($crc) {
	return sprintf('%04x%04x', ($crc >> 16) & 0xFFFF, $crc & 0xFFFF);
}

function CrcFromHex($hex) {
	return ((hexdec(substr($hex, 0, 4)) << 16) | hexdec(substr($hex, 4, 4))) & Mask32();
}

function IsDigits($text) {
	return $text !== '' && strspn($text, '0123456789') === strlen($text);
}

// A line without its line end, whichever the upload left; false at the end of the data.
function ReadDataLine($f, $limit) {
	$line = fgets($f, $limit);
	if ($line === false) {
		return false;
	}
	return rtrim($line, "\r\n");
}

// The data, read as one run of lines: this script's own after __halt_compiler(), or, where
// those name data files ("DATA SIZE LINES BUILD CRC32 NAME", the size with CR LF line ends),
// the lines of those files beside it after the first two of each, the second being
// "VOLUME NUMBER BUILD CRC32". A position is counted across the files as they lie here (in
// this script, its offset), so it stays valid from step to step whatever an upload did to the
// line ends.
function DataOpen() {
	$d = array('paths' => array(), 'names' => array(), 'sizes' => array(), 'lines' => array(),
		'volumes' => array(), 'crcs' => array(), 'heads' => array(), 'starts' => array(),
		'bases' => array(), 'v' => -1, 'f' => false);
	$self = fopen(__FILE__, 'rb');
	if (!$self) {
		return false;
	}
	fseek($self, __COMPILER_HALT_OFFSET__);
	while (($line = ReadDataLine($self, 16384)) !== false) {
		if ($line === '') {
			continue;
		}
		$parts = explode(' ', $line, 6);
		if (count($parts) !== 6 || $parts[0] !== 'DATA' || !IsDigits($parts[1]) || !IsDigits($parts[2])) {
			break;
		}
		$d['names'][] = $parts[5];
		$d['paths'][] = dirname(__FILE__) . DIRECTORY_SEPARATOR . $parts[5];
		$d['sizes'][] = (float) $parts[1];
		$d['lines'][] = (float) $parts[2];
		$d['volumes'][] = 'VOLUME ' . count($d['names']) . ' ' . $parts[3] . ' ' . $parts[4];
		$d['crcs'][] = $parts[4];
	}
	fclose($self);
	if (!$d['paths']) {
		$d['paths'][] = __FILE__;
		// Positions here are offsets in this script.
		$d['starts'][] = __COMPILER_HALT_OFFSET__;
		$d['bases'][] = __COMPILER_HALT_OFFSET__;
		return $d;
	}
	clearstatcache();
	$base = 0;
	foreach ($d['paths'] as $path) {
		$start = 0;
		$head = false;
		$f = is_file($path) ? @fopen($path, 'rb') : false;
		if ($f) {
			ReadDataLine($f, 256);
			$head = ReadDataLine($f, 256);
			$start = ftell($f);
			fclose($f);
		}
		$d['heads'][] = $head;
		$d['starts'][] = $start;
		$d['bases'][] = $base;
		$base += @filesize($path) - $start;
	}
	return $d;
}

// Names the first data file that is missing or not of the size written (with its line ends
// as written, or each one byte shorter), and stops; nothing has been written yet.
function DataCheck($d) {
	clearstatcache();
	foreach ($d['sizes'] as $v => $size) {
		$path = $d['paths'][$v];
		$have = is_file($path) && is_readable($path) ? (float) sprintf('%u', @filesize($path)) : -1;
		if ($have !== $size && $have !== $size - $d['lines'][$v]) {
			echo 'Checking ' . HtmlForm($d['names'][$v]) . '...';
			Abort('', "\n" . ($have < 0 ? 'The data file is missing' : 'The data file is ' . sprintf('%.0f', $have) . ' bytes long')
				. ': upload ' . HtmlForm($d['names'][$v]) . ' beside this script, whole (' . sprintf('%.0f', $size) . ' bytes), then run it again.');
		}
	}
	foreach ($d['heads'] as $v => $head) {
		$problem = VolumeProblem($d, $v);
		if ($problem !== '') {
			echo 'Checking ' . HtmlForm($d['names'][$v]) . '...';
			Abort('', $problem);
		}
	}
}

// Why data file `v` is not the volume of this build that the installer names there, or ''.
function VolumeProblem($d, $v) {
	$name = HtmlForm($d['names'][$v]);
	$have = explode(' ', (string) $d['heads'][$v]);
	$want = explode(' ', $d['volumes'][$v]);
	if (count($have) !== 4 || $have[0] !== 'VOLUME') {
		return "\n" . $name . ' is not a data file of this installer: upload the one packed with it, then run it again.';
	}
	if ($have[2] !== $want[2]) {
		return "\n" . $name . ' belongs to another build of the project (build ' . HtmlForm($have[2]) . ', this installer\'s ' . $want[2] . '): upload the data files packed with this installer, then run it again.';
	}
	if ($have[1] !== $want[1]) {
		return "\n" . $name . ' holds volume ' . HtmlForm($have[1]) . ' of this build, not volume ' . $want[1] . ': upload the data files under the names they were packed with, then run it again.';
	}
	if ($d['heads'][$v] !== $d['volumes'][$v]) {
		return "\n" . $name . ' is damaged: its line VOLUME is not the one packed. Upload it again, whole, then run it again.';
	}
	return '';
}

// Checks the lines of each data file against the checksum the installer names for it, from
// data file `v` at offset `at` (-1: its first data line) until the time is up: false then, true
// once every one agrees. One that does not stops the run, naming it; nothing is written yet.
// The checksum leaves every CR out, as the packer did: it holds whatever an upload did to the
// line ends.
function SumVolumes($d, &$v, &$at, &$crc, $started, $budget) {
	for (; $v < count($d['crcs']); $v++, $at = -1, $crc = 0) {
		$f = @fopen($d['paths'][$v], 'rb');
		if (!$f || fseek($f, $at < 0 ? $d['starts'][$v] : $at) !== 0) {
			echo 'Checking ' . HtmlForm($d['names'][$v]) . '...';
			Abort('', "\n" . HtmlForm($d['names'][$v]) . ' cannot be read: let the server read it, then run it again.');
		}
		while (($piece = fread($f, 1048576)) !== false && $piece !== '') {
			$crc = crc32(CrcBridge($crc) . str_replace("\r", '', $piece)) & Mask32();
			if (microtime(true) - $started > $budget) {
				$at = ftell($f);
				fclose($f);
				return false;
			}
		}
		fclose($f);
		if (CrcHex($crc) !== $d['crcs'][$v]) {
			echo 'Checking ' . HtmlForm($d['names'][$v]) . '...';
			Abort('', "\n" . HtmlForm($d['names'][$v]) . ' is damaged: its lines give the checksum ' . CrcHex($crc) . ', not the ' . $d['crcs'][$v] . ' packed. Upload it again, whole, then run it again.');
		}
	}
	return true;
}

// Whether a name is one of the data files, which writing it would overwrite.
function IsDataFile($d, $name) {
	foreach ($d['paths'] as $path) {
		if (SameFile($name, $path)) {
			return true;
		}
	}
	return false;
}

// Opens data file `v`, once it has been found to be the volume named there.
function DataVolume(&$d, $v) {
	if ($d['f']) {
		fclose($d['f']);
	}
	if ($d['heads'] && ($problem = VolumeProblem($d, $v)) !== '') {
		$d['f'] = false;
		echo 'Checking ' . HtmlForm($d['names'][$v]) . '...';
		Abort('', $problem);
	}
	$d['v'] = $v;
	$d['f'] = @fopen($d['paths'][$v], 'rb');
	return $d['f'] && fseek($d['f'], $d['starts'][$v]) === 0;
}

function DataSeek(&$d, $at) {
	$v = count($d['bases']) - 1;
	while ($v > 0 && $d['bases'][$v] > $at) {
		$v--;
	}
	if ($v !== $d['v'] && !DataVolume($d, $v)) {
		return false;
	}
	return $d['f'] && fseek($d['f'], $d['starts'][$v] + $at - $d['bases'][$v]) === 0;
}

function DataTell($d) {
	return $d['bases'][$d['v']] + ftell($d['f']) - $d['starts'][$d['v']];
}

// The next line, from the next data file where one ends; false at the end of the data.
function DataLine(&$d, $limit) {
	while ($d['f']) {
		$line = ReadDataLine($d['f'], $limit);
		if ($line !== false || $d['v'] + 1 >= count($d['paths'])) {
			return $line;
		}
		DataVolume($d, $d['v'] + 1);
	}
	return false;
}

function DataClose(&$d) {
	if ($d['f']) {
		fclose($d['f']);
	}
	$d['f'] = false;
	$d['v'] = -1;
}

// Deletes the data files; true when none is left.
function DataDelete($d) {
	$gone = true;
	foreach ($d['paths'] as $path) {
		if ($path !== __FILE__ && !@unlink($path) && is_file($path)) {
			$gone = false;
		}
	}
	return $gone;
}

// "'name' SIZE CRC [MODE MTIME]" as array(name, size, crc, mode, mtime), or false; mode and
// mtime are -1 where the line has none.
function ParseEntry($line) {  #-deflate
#+deflate function ParseStoredEntry($line) {
	if (strlen($line) < 2 || $line[0] !== "'") {
		return false;
	}
	$name = '';
	$n = strlen($line);
	for ($i = 1; $i < $n; $i++) {
		$c = $line[$i];
		if ($c === '\\' && $i + 1 < $n) {
			// A line break in a name stands as \r or \n, which keeps the entry on one line.
			$c = $line[++$i];
			$name .= $c === 'n' ? "\n" : ($c === 'r' ? "\r" : $c);
		} else if ($c === "'") {
			break;
		} else {
			$name .= $c;
		}
	}
	if ($i >= $n) {
		return false;
	}
	$rest = explode(' ', substr($line, $i + 1));
	// "'name' FOLDER": an empty folder, of no size.
	if (count($rest) === 2 && $rest[0] === '' && $rest[1] === 'FOLDER') {
		return array($name, -1, 0, -1, -1);
	}
	if ((count($rest) !== 3 && count($rest) !== 5) || $rest[0] !== '' || !IsDigits($rest[1])
		|| strlen($rest[2]) !== 8 || strspn($rest[2], '0123456789abcdef') !== 8) {
		return false;
	}
	$mode = -1;
	$mtime = -1;
	if (count($rest) === 5) {
		if (strlen($rest[3]) !== 4 || strspn($rest[3], '01234567') !== 4 || !IsDigits($rest[4])) {
			return false;
		}
		$mode = octdec($rest[3]);
		$mtime = (int) $rest[4];
	}
	return array($name, (int) $rest[1], CrcFromHex($rest[2]), $mode, $mtime);
}

// The length of the text line that holds byte `done` of a file of `size` bytes.
function LineLength($size, $done) {
	$left = $size - $done;
	if ($left >= 57) {
		return 76;
	}
	return (int) (ceil($left / 3) * 4);
}

function StepBudget() {
	$budget = 3.0;
	$max = (int) ini_get('max_execution_time');
	if ($max > 0 && $max / 3 < $budget) {
		$budget = $max / 3;
	}
	return $budget;
}

function StepUrl($state) {
	global $PHP_SELF;
	$query = array();
	foreach ($state as $key => $value) {
		$query[] = $key . '=' . rawurlencode($value);
	}
	return UrlForm($PHP_SELF) . '?action=step&' . implode('&', $query);
}

// How long the steps of a running installation may stop before another page takes over.
function StaleSeconds() {
	return 15;
}

// The running installation's record in the lock file: its chain, the time of its last step and
// the temporary it writes; false where none is.
function ReadRecord($lock) {
	$text = '';
	rewind($lock);
	while (!feof($lock)) {
		$piece = fread($lock, 8192);
		if ($piece === false || $piece === '') {
			break;
		}
		$text .= $piece;
	}
	$parts = explode("\n", $text, 4);
	if (count($parts) < 4 || $parts[1] === '') {
		return false;
	}
	return array($parts[1], (int) $parts[2], $parts[3]);
}

function WriteRecord($temp) {
	global $LOCK, $TOKEN;
	if ($LOCK) {
		ftruncate($LOCK, 0);
		fwrite($LOCK, TempGuard() . "\n" . $TOKEN . "\n" . time() . "\n" . $temp);
		fflush($LOCK);
	}
}

// The next step of this chain, from the state given.
function NextStep($state, $temp) {
	global $LOCK, $TOKEN;
	WriteRecord($temp);
	ReleaseLock($LOCK, false);
	$state['tok'] = $TOKEN;
	die('<!--QP-NEXT:' . StepUrl($state) . '-->');
}

// The page asks again later: for this same step, or, with an empty state, whether the
// installation that another page runs has ended.
function Wait($message, $state) {
	global $LOCK, $PHP_SELF;
	ReleaseLock($LOCK, false);
	$again = count($state) ? StepUrl($state) : UrlForm($PHP_SELF) . '?action=step&wait=1';
	die($message . '<!--QP-WAIT:' . $again . '-->');
}

function Abort($temp, $note = '') {
	global $LOCK;
	if ($temp !== '') {
		RemoveFile($temp);
	}
	ReleaseLock($LOCK, true);
	die(" [ NOT OK - ABORTING ]<!--QP-ABORT-->" . $note);
}

// The page gives up on its chain after a step failed twice: the temporary it wrote and the
// lock go. A request that names no chain running here changes nothing.
function StopChain($record) {
	global $LOCK;
	if ($record && substr($record[2], -9) === '.~tmp.php') {
		RemoveFile(dirname(__FILE__) . '/' . $record[2]);
	}
	if ($record || !ReadRecord($LOCK)) {
		ReleaseLock($LOCK, true);
	} else {
		ReleaseLock($LOCK, false);
	}
	die('<!--QP-STOPPED-->');
}

// A step that PHP ended with an error says why, behind a mark that the page looks for, and
// what to do where a limit of the server ended it.
function ReportStepFailure() {
	$error = FunctionUsable('error_get_last') ? error_get_last() : null;
	if (!$error || !($error['type'] & (E_ERROR | E_PARSE | E_CORE_ERROR | E_COMPILE_ERROR | E_USER_ERROR | E_RECOVERABLE_ERROR))) {
		return;
	}
	$reason = explode("\n", $error['message']);
	$reason = str_replace(dirname(__FILE__) . DIRECTORY_SEPARATOR, '', $reason[0]);
	echo '<!--QP-FAILED-->PHP error: ' . HtmlForm($reason);
	if (strpos($reason, 'Allowed memory size') === 0) {
		echo "\nThe server's memory_limit (" . HtmlForm(ini_get('memory_limit')) . ') is too small for this installer. Raise it, or pack the project as program and data file (quillpack-cli --data-file), whose steps need a few MB.';
	} else if (strpos($reason, 'Maximum execution time') === 0) {
		echo "\nThe server's max_execution_time (" . HtmlForm(ini_get('max_execution_time')) . ' s) ended the step. Raise it, then run the installation again.';
	} else if (strpos($reason, 'Call to undefined function') === 0) {
		echo "\nThe server has disabled that function. Ask the host to enable it, then run the installation again.";
	}
}

// Whether the data goes on at `at` with an entry line or the closing line, the line before it
// ended just there: where the Base64 lines of an entry are skipped by their count.
function EntryStartsAt(&$d, $at) {
	if (!DataSeek($d, $at - 1) || DataLine($d, 4) !== '') {
		return false;
	}
	$line = DataLine($d, 16384);
	return $line !== false && (substr($line, 0, 1) === "'" || substr($line, 0, 4) === 'END ');
}

// Checks where every file goes, before the first is written, from `at` until the time is up:
// the position to go on from, or -1 once every entry has been checked. An entry's Base64 lines
// are skipped by their length, with either line end, and read one by one only where the data
// files hold both.
function ScanTargets(&$d, $at, $started, $budget) {
	while (true) {
		if (microtime(true) - $started > $budget) {
			return $at;
		}
		DataSeek($d, $at);
		$line = DataLine($d, 16384);
		while ($line === '') {
			$line = DataLine($d, 16384);
		}
		if ($line === false || substr($line, 0, 4) === 'END ') {
			return -1;
		}
		$entry = ParseEntry($line);
		if ($entry === false) {
			// The run itself names the damage where it comes to it.
			return -1;
		}
		$name = $entry[0];
		$info = pathinfo($name);
		if (UnsafeName($name, DIRECTORY_SEPARATOR) || !FolderIsSafe($info['dirname'])) {
			echo 'Extracting ' . HtmlForm($name) . '...';
			Abort('');
		}
		$problem = $entry[1] < 0 ? FolderProblem($name, true) : TargetProblem($name);
		if ($problem !== '') {
			echo 'Checking ' . HtmlForm($name) . '...';
			Abort('', TargetProblemText($problem));
		}
		$text = DataTell($d);
		$lines = (int) ceil($entry[1] / 57);
		$found = $lines == 0;
		$next = $text;
		for ($end = 2; !$found && $end >= 1; $end--) {
			$next = $text + 4 * (int) ceil($entry[1] / 3) + $lines * $end;
			$found = EntryStartsAt($d, $next);
		}
		if (!$found) {
			DataSeek($d, $text);
			for ($k = 0; $k < $lines && DataLine($d, 200) !== false; $k++) {
			}
			$next = DataTell($d);
		}
		$at = $next;
	}
}

// The file's first bytes, which its temporary holds the guard in place of: from the first
// Base64 line of its entry.
function FirstBytes(&$d, $head, $size) {  #-deflate
#+deflate function StoredFirstBytes(&$d, $head, $size) {
	DataSeek($d, $head);
	DataLine($d, 16384);
	if ($size == 0) {
		return '';
	}
	return substr((string) base64_decode((string) DataLine($d, 200), true), 0, strlen(TempGuard()));
}

// The functions a step calls, which a server may have disabled: a step without one of them
// stops before it writes anything.
function CheckStepFunctions() {
	$missing = MissingFunction(array('fopen', 'fclose', 'fwrite', 'fread', 'fgets', 'fflush', 'fseek', 'ftell', 'ftruncate', 'feof', 'rewind', 'fstat', 'flock', 'rename', 'unlink', 'mkdir', 'realpath', 'is_link', 'file_exists', 'is_file', 'is_dir', 'is_readable', 'is_writable', 'filesize', 'fileperms', 'stat', 'clearstatcache', 'pathinfo', 'base64_decode', 'crc32', 'microtime', 'ini_get', 'register_shutdown_function'));
	if ($missing !== '') {
		Abort('', "\n" . MissingFunctionText($missing));
	}
}

// Where the last step stopped, as its address names it: the data file and offset whose lines
// are summed (sv, sum, crc), the entry whose target is checked (scan), the entry being written
// (head, its line; at, the next data line; done, its bytes written; chk, its bytes summed) and
// the entries written so far (n).
function StepState() {
	$state = array();
	foreach (array('scan' => -1, 'at' => -1, 'head' => -1, 'done' => 0, 'chk' => -1, 'sv' => -1, 'sum' => -1, 'n' => 0) as $key => $none) {
		$state[$key] = isset($_GET[$key]) ? (int) $_GET[$key] : $none;
	}
	$state['crc'] = isset($_GET['crc']) ? CrcFromHex($_GET['crc']) : 0;
	return $state;
}

// The lock for this step, and the chain it belongs to: a step of another page's chain, or
// one that another step holds the lock for, waits; a new installation starts from the
// beginning, taking over from a page whose steps stopped.
function JoinChain(&$state) {
	global $LOCK, $TOKEN;
	$TOKEN = isset($_GET['tok']) ? (string) $_GET['tok'] : '';
	// The page names its chain from the first step on, so that it knows its own step again
	// when that one dies and is asked for once more.
	$fresh = isset($_GET['new']) && strlen($TOKEN) == 32 && strspn($TOKEN, '0123456789abcdef') == 32;
	$running = 'Another installation is running. This page waits for it to end...';
	$LOCK = TakeLock();
	if ($LOCK === null) {
		Abort('', "\n" . LockProblemText());
	}
	if ($LOCK === false) {
		// Another step is at work: this chain's own one, asked for again, or another page's.
		if ($TOKEN === '' || $fresh) {
			Wait($running, array());
		}
		$again = $_GET;
		unset($again['action']);
		Wait('', $again);
	}
	$record = ReadRecord($LOCK);
	$own = $record && $record[0] === $TOKEN;
	if (isset($_GET['stop'])) {
		StopChain($own ? $record : false);
	}
	if ($TOKEN === '' || $fresh) {
		if ($record && !$own && time() - $record[1] < StaleSeconds()) {
			Wait($running, array());
		}
		if (!$record && isset($_GET['wait'])) {
			ReleaseLock($LOCK, true);
			die('The installation that was running has ended.<!--QP-ENDED-->');
		}
		// A new installation, or one that takes over from a page that stopped: what the earlier
		// one left is the installer's own.
		if ($record && substr($record[2], -9) === '.~tmp.php') {
			RemoveFile($record[2]);
		}
		if (!$fresh) {
			$TOKEN = md5(uniqid('', true) . mt_rand());
		}
		$state['at'] = $state['head'] = $state['chk'] = $state['scan'] = $state['sv'] = -1;
		$state['n'] = 0;
	} else if (!$record) {
		// A step of no installation that runs here: it changes nothing, and the lock file it
		// made goes.
		ReleaseLock($LOCK, true);
		die('No installation that this page started runs here: nothing has been changed. Open this installation script again to install.<!--QP-ENDED-->');
	} else if (!$own) {
		Wait('Another installation has taken over from this one. This page waits for it to end...', array());
	}
}

// Every data file and every target checked before the first file is written, step by step;
// then the state names the first entry.
function CheckBeforeWriting(&$d, &$state, $started, $budget) {
	if ($state['scan'] < 0) {
		if ($state['sv'] < 0) {
			DataCheck($d);
			$state['sv'] = 0;
			$state['sum'] = -1;
			$state['crc'] = 0;
		}
		if (!SumVolumes($d, $state['sv'], $state['sum'], $state['crc'], $started, $budget)) {
			NextStep(array('sv' => $state['sv'], 'sum' => $state['sum'], 'crc' => CrcHex($state['crc'])), '');
		}
		$state['scan'] = $d['bases'][0];
	}
	$state['scan'] = ScanTargets($d, $state['scan'], $started, $budget);
	if ($state['scan'] >= 0) {
		NextStep(array('scan' => $state['scan']), '');
	}
	$state['at'] = $d['bases'][0];
}

// The entry to write: the next one, logged, or the one an earlier step was writing; false
// at the closing line, once every entry is written.
function StepEntry(&$d, &$state, $started, $budget) {
	if ($state['head'] >= 0) {
		DataSeek($d, $state['head']);
		$entry = ParseEntry(DataLine($d, 16384));
		if ($entry === false) {
			Abort('');
		}
		return $entry;
	}
	if (microtime(true) - $started > $budget) {
		NextStep(array('at' => $state['at'], 'n' => $state['n']), '');
	}
	DataSeek($d, $state['at']);
	do {
		$state['head'] = DataTell($d);
		$line = DataLine($d, 16384);
	} while ($line === '');
	if ($line === false) {
		echo 'The installer ends before its last file.';
		Abort('');
	}
	if (substr($line, 0, 4) === 'END ') {
		if ($line !== 'END ' . $state['n']) {
			echo 'The installer ends before its last file.';
			Abort('');
		}
		return false;
	}
	$entry = ParseEntry($line);
	if ($entry === false) {
		echo 'Extracting ' . HtmlForm($line) . '...';
		Abort('');
	}
	echo ($entry[1] < 0 ? 'Making folder ' : 'Extracting ') . HtmlForm($entry[0]) . '...';
	$state['done'] = 0;
	$state['chk'] = -1;
	$state['at'] = DataTell($d);
	return $entry;
}

// An empty folder of the project, made where nothing stands in its way.
function MakeEntryFolder($name) {
	if (!FolderIsSafe($name) || !ForceDirectories($name) || !FolderIsSafe($name)) {
		Abort('');
	}
	echo " [ ok ]\n";
}

// The folder of a file, made; its temporary's name. Nothing is made or written through a
// link, and nothing replaces what may not be.
function PrepareTarget($d, $name) {
	// A file of the installer's own name would take its place, and the next step would run
	// the project's file instead.
	if (SameFile($name, __FILE__)) {
		Abort('', "\nRename this installation script, then run it again: the project has a file of its name.");
	}
	if (IsDataFile($d, $name)) {
		Abort('', "\nThe project has a file of the name of a data file of this installer: pack it under another project name.");
	}
	$info = pathinfo($name);
	if (!FolderIsSafe($info['dirname'])) {
		Abort('');
	}
	ForceDirectories($info['dirname']);
	if (!FolderIsSafe($info['dirname']) || TargetMode($name) === false) {
		Abort('');
	}
	return TempName($name);
}

// The state's entry's line once more, so that its data is read again from the start.
function RestartEntry(&$d, &$state) {
	DataSeek($d, $state['head']);
	DataLine($d, 16384);
	$state['at'] = DataTell($d);
	$state['done'] = 0;
}

// An entry's next bytes from byte `done` on, from the data's next line: a few hundred lines at
// a time, whole lines holding whole groups of three bytes; false where the lines are not the
// entry's.
function EntryPiece(&$d, $entry, $done) {  #-deflate
#+deflate function StoredPiece(&$d, $entry, $done) {
	$size = $entry[1];
	$text = '';
	$expected = 0;
	for ($k = 0; $k < 256 && $done + $expected < $size; $k++) {
		$line = DataLine($d, 200);
		if ($line === false || strlen($line) !== LineLength($size, $done + $expected)) {
			return false;
		}
		$text .= $line;
		$left = $size - $done - $expected;
		$expected += $left < 57 ? $left : 57;
	}
	$data = base64_decode($text, true);
	return $data !== false && strlen($data) === $expected ? $data : false;
}

// Decodes the entry's data into its temporary until the time is up or the file is whole;
// then its first bytes start the checksum.
function DecodeEntry(&$d, &$state, $entry, $temp, $started, $budget) {
	$size = $entry[1];
	$head = $state['head'];
	$guard = strlen(TempGuard());
	// The earlier step's bytes stay only where they all are; beyond them may lie what a
	// step that died wrote. The guard stands in place of the first bytes.
	$keep = $state['done'] > $guard ? $state['done'] : $guard;
	clearstatcache();
	$out = false;
	if ($state['done'] > 0 && !is_link($temp) && is_file($temp) && filesize($temp) >= $keep) {
		$out = fopen($temp, 'r+b');
		if ($out && (!ftruncate($out, $keep) || fseek($out, $keep) !== 0)) {
			fclose($out);
			$out = false;
		}
	}
	if (!$out) {
		if ($state['done'] > 0) {
			RestartEntry($d, $state);
		}
		$state['done'] = 0;
		WriteRecord($temp);
		$out = OpenTemp($temp);
	}
	if (!$out) {
		Abort($temp);
	}
	$at = $state['at'];
	$done = $state['done'];
	DataSeek($d, $at);
	while ($done < $size) {
		if (microtime(true) - $started > $budget) {
			if (!fclose($out)) {
				Abort($temp);
			}
			NextStep(array('at' => $at, 'head' => $head, 'done' => $done, 'n' => $state['n']), $temp);
		}
		$data = EntryPiece($d, $entry, $done);
		if ($data === false) {
			fclose($out);
			Abort($temp);
		}
		$expected = strlen($data);
		$skip = $done < $guard ? min($guard - $done, $expected) : 0;
		if ($skip > 0) {
			$data = (string) substr($data, $skip);
		}
		if (fwrite($out, $data) !== strlen($data)) {
			fclose($out);
			Abort($temp);
		}
		$done += $expected;
		$at = DataTell($d);
	}
	if (!fclose($out)) {
		Abort($temp);
	}
	$state['at'] = $at;
	$state['done'] = $done;
	$first = FirstBytes($d, $head, $size);
	$state['chk'] = strlen($first);
	$state['crc'] = crc32($first) & Mask32();
}

// Sums the bytes of the temporary on the disk, not those the step meant to write, until the
// time is up or all are summed; false where the temporary is gone.
function SumTemp(&$state, $size, $temp, $started, $budget) {
	clearstatcache();
	if (is_link($temp) || !is_file($temp)) {
		return false;
	}
	$in = fopen($temp, 'rb');
	if (!$in || fseek($in, $state['chk']) !== 0) {
		Abort($temp);
	}
	while ($state['chk'] < $size) {
		if (microtime(true) - $started > $budget) {
			fclose($in);
			NextStep(array('at' => $state['at'], 'head' => $state['head'], 'done' => $state['done'], 'chk' => $state['chk'],
				'crc' => CrcHex($state['crc']), 'n' => $state['n']), $temp);
		}
		$piece = fread($in, $size - $state['chk'] < 1048576 ? $size - $state['chk'] : 1048576);
		if ($piece === false || $piece === '') {
			fclose($in);
			Abort($temp);
		}
		$state['crc'] = crc32(CrcBridge($state['crc']) . $piece) & Mask32();
		$state['chk'] += strlen($piece);
	}
	fclose($in);
	return true;
}

// Renamed into place only once complete and checked: a good file is never replaced by part
// of one. The permission bits and the time of change the packing machine gave, where this
// server allows them; a file that was here keeps the bits it had, and the bits that would run
// the file as its owner are never set.
function PlaceEntry(&$d, $state, $entry, $temp) {
	$name = $entry[0];
	$existing = TargetMode($name);
	if ($state['crc'] !== $entry[2] || !PlaceFile($temp, $name, FirstBytes($d, $state['head'], $entry[1]), $entry[1], $existing)) {
		Abort($temp);
	}
	if ($entry[3] >= 0 && $existing === -1 && FunctionUsable('chmod')) {
		@chmod($name, $entry[3] & 0777);
	}
	if ($entry[4] >= 0 && FunctionUsable('touch')) {
		@touch($name, $entry[4]);
	}
	echo " [ ok ]\n";
}

// Writes the entries from where the state stands until the time is up, or to the closing
// line.
function WriteEntries(&$d, &$state, $started, $budget) {
	while (($entry = StepEntry($d, $state, $started, $budget)) !== false) {
		$name = $entry[0];
		if (UnsafeName($name, DIRECTORY_SEPARATOR)) {
			Abort('');
		}
		if ($entry[1] < 0) {
			MakeEntryFolder($name);
		} else {
			$temp = PrepareTarget($d, $name);
			if ($state['chk'] < 0) {
				DecodeEntry($d, $state, $entry, $temp, $started, $budget);
			}
			// A step that died after the rename left no temporary: the file is written again.
			if (!SumTemp($state, $entry[1], $temp, $started, $budget)) {
				RestartEntry($d, $state);
				$state['chk'] = -1;
				continue;
			}
			PlaceEntry($d, $state, $entry, $temp);
		}
		$state['n']++;
		$state['head'] = -1;
		$state['chk'] = -1;
	}
}

// Every file is written: the installer goes, unless it is to stay, and says so.
function EndInstallation($d) {
	global $PROJ_INDEX, $AFTER_INSTALL, $LOCK;
	$replaced = false;
	// The data files first: a program left without them does no harm, and one that keeps a
	// data file stays beside it, asking to be deleted.
	if ($AFTER_INSTALL != 'keep' && !DataDelete($d)) {
		$AFTER_INSTALL = 'keep';
	}
	/*@COMMON closing@*/
	ReleaseLock($LOCK, true);
	die('<!--QP-END-->');
}

// One step of the installation: decodes from where the last step stopped until the time is
// up, then names where the next one starts. A step that dies leaves nothing in place that
// was not checked, so running it again from the same state is safe. One installation runs at
// a time: the steps of another page wait until it has ended, or take over once its steps stop.
function InstallStep() {
	PlainAnswers();
	CheckStepFunctions();
	register_shutdown_function('ReportStepFailure');
	$started = microtime(true);
	$budget = StepBudget();
	$state = StepState();
	JoinChain($state);
	$d = DataOpen();
	if (!$d) {
		Abort('');
	}
	if ($state['at'] < 0) {
		CheckBeforeWriting($d, $state, $started, $budget);
	}
	WriteEntries($d, $state, $started, $budget);
	DataClose($d);
#+gate 	GateStep(true);
	EndInstallation($d);
}
/*@INFLATER deflated_steps@*/
$action = $_GET['action'];
$PHP_SELF = $_SERVER['PHP_SELF'];

if ($action == "image") {
	Image($_GET['name']);
}

$LOCK = null;
$TOKEN = '';

if ($action == "step" && IsGetRequest()) {  #-gate
#+gate if ($action == "step" && GateStep(false)) {
	InstallStep();
}

if ($action == "install") {  #-gate
#+gate if ($action == "install" && ($KEY = GatePassword(true))) {
?>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" />
<style type="text/css">
body,td,th {
	font-family: Verdana, Arial, Helvetica, sans-serif;
	font-size: 12px;
}
</style>
</head>
<body>
#+deflate <p><?php echo HtmlForm(InflaterNote()); ?></p>
<div id="log"><pre></pre></div>
<script>
// Each step is one request; the page asks for the next until the installer says it is done.
// A step that gets no answer (a lost connection, a server starting again) is asked for again,
// from the same place; one that fails is asked for once more, then the page stops and says why.
var steps = '';
#+gate // The token of the installation that the password opened, sent with each step.
#+gate var key = '<?php echo ScriptForm($KEY); ?>';
var failures = 0;
var lost = 0;
var waiting = false;
// This page's chain, named from its first step on: a step of its own that died is not taken
// for another installation.
var chain = '';
for (var i = 0; i < 32; i++) {
	chain += Math.floor(Math.random() * 16).toString(16);
}
function show(text) {
	document.getElementById('log').innerHTML = '<pre>' + steps + text + '</pre>';
}
function step(url) {
	var request = new XMLHttpRequest();
	request.onreadystatechange = function () {
		if (request.readyState != 4) {
			return;
		}
		var body = request.status == 200 ? request.responseText : '';
		if (request.status != 200 && (request.responseText || '').indexOf('<!--QP-FAILED-->') >= 0) {
			body = request.responseText;
		}
		var next = body.indexOf('<!--QP-NEXT:');
		var wait = body.indexOf('<!--QP-WAIT:');
		if (next >= 0) {
			failures = 0;
			lost = 0;
			steps += body.substring(0, next);
			show('');
			step(body.substring(next + 12, body.indexOf('-->', next)));
		} else if (wait >= 0) {
			// One installation at a time: this page asks again until the other has ended.
			failures = 0;
			waiting = waiting || wait > 0;
			show(body.substring(0, wait));
			var again = body.substring(wait + 12, body.indexOf('-->', wait));
			window.setTimeout(function () { step(again); }, wait > 0 ? 2000 : 500);
		} else if ((waiting || steps === '') && request.status == 404) {
			// Gone before this page's installation wrote anything: another one has ended.
			show('The installation that was running has ended, and this installation script is no longer on the server.');
		} else if (body.indexOf('<!--QP-ENDED-->') >= 0) {
			show(body);
		} else if (body.indexOf('<!--QP-END-->') >= 0) {
			document.getElementById('log').innerHTML = '<pre>' + steps + body;
			window.setTimeout('goto()', 5000);
		} else if (body.indexOf('<!--QP-ABORT-->') >= 0) {
			show(body);
		} else if (request.status == 0 && body.indexOf('<!--QP-FAILED-->') < 0 && ++lost <= 5) {
			window.setTimeout(function () { step(url); }, 1000);
		} else if (++failures <= 1) {
			window.setTimeout(function () { step(url); }, 1000);
		} else {
			fail(request, url);
		}
	};
	request.open('GET', url, true);  #-gate
	request.send(null);  #-gate
#+gate 	request.open('POST', url, true);
#+gate 	request.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
#+gate 	request.send('key=' + key);
}
// A step failed twice: the page says what failed and what to do, and lets go of the lock.
function fail(request, url) {
	var text = request.responseText || '';
	var mark = text.indexOf('<!--QP-FAILED-->');
	var reason = '';
	if (mark >= 0) {
		steps += text.substring(0, mark);
		reason = text.substring(mark + 16);
	} else if (request.status == 0) {
		reason = 'The server did not answer.';
	} else if (text.replace(/\s+/g, '') === '') {
		reason = 'The server answered HTTP ' + request.status + ' with an empty page: its error log tells why.';
	} else {
		reason = 'The server answered HTTP ' + request.status + ' without the installer\'s answer: its error log tells why.';
	}
	show(' [ NOT OK - ABORTING ]\n' + reason + '\nThe installation has stopped: this step failed twice. The files written before it stay.\nWhere a limit of the server is the cause, raise memory_limit or max_execution_time, or pack the project as program and data file (quillpack-cli --data-file), whose steps need the least; then open this installation script again.');
	var stop = new XMLHttpRequest();
	stop.open('GET', url + '&stop=1', true);  #-gate
	stop.send(null);  #-gate
#+gate 	stop.open('POST', url + '&stop=1', true);
#+gate 	stop.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
#+gate 	stop.send('key=' + key);
}
function goto() {
	window.parent.location = '<?php echo ScriptForm(UrlForm($PROJ_INDEX)); ?>';
}
step('<?php echo ScriptForm(UrlForm($PHP_SELF)); ?>?action=step&new=1&tok=' + chain);
</script>
</body>
</html>
<?php
	die();
}

if (!$action) {
?>
/*@COMMON page@*/
<?php
}
// The writer ends the program here with __halt_compiler(); the data follows it.
