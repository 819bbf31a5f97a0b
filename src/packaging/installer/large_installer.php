<?php
/*@IMAGES@*/

// The ordinary installer's own functions, put in here by the build.
/*@FUNCTION HtmlForm@*/
/*@FUNCTION ScriptForm@*/
/*@FUNCTION ForceDirectories@*/
/*@FUNCTION Image@*/
/*@FUNCTION UnsafeName@*/
/*@FUNCTION SameFile@*/
/*@FUNCTION UrlForm@*/
/*@FUNCTION TempGuard@*/
/*@FUNCTION TempName@*/
/*@FUNCTION RemoveFile@*/
/*@FUNCTION PathBelow@*/
/*@FUNCTION FolderIsSafe@*/
/*@FUNCTION TargetMode@*/
/*@FUNCTION OpenTemp@*/
/*@FUNCTION PlaceFile@*/
/*@FUNCTION LockName@*/
/*@FUNCTION TakeLock@*/
/*@FUNCTION ReleaseLock@*/
/*@FUNCTION IsGetRequest@*/
/*@FUNCTION FunctionUsable@*/
/*@FUNCTION MissingFunction@*/
/*@FUNCTION MissingFunctionText@*/
/*@FUNCTION TargetProblem@*/
/*@FUNCTION TargetProblemText@*/
/*@FUNCTION LockProblemText@*/
/*@FUNCTION PlainAnswers@*/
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
// those name data files ("DATA SIZE LINES NAME", the size with CR LF line ends), the lines
// of those files beside it after the first line of each. A position is counted across the
// files as they lie here (in this script, its offset), so it stays valid from step to step
// whatever an upload did to the line ends.
function DataOpen() {
	$d = array('paths' => array(), 'names' => array(), 'sizes' => array(), 'lines' => array(),
		'starts' => array(), 'bases' => array(), 'v' => -1, 'f' => false);
	$self = fopen(__FILE__, 'rb');
	if (!$self) {
		return false;
	}
	fseek($self, __COMPILER_HALT_OFFSET__);
	while (($line = ReadDataLine($self, 16384)) !== false) {
		if ($line === '') {
			continue;
		}
		$parts = explode(' ', $line, 4);
		if (count($parts) !== 4 || $parts[0] !== 'DATA' || !IsDigits($parts[1]) || !IsDigits($parts[2])) {
			break;
		}
		$d['names'][] = $parts[3];
		$d['paths'][] = dirname(__FILE__) . DIRECTORY_SEPARATOR . $parts[3];
		$d['sizes'][] = (float) $parts[1];
		$d['lines'][] = (float) $parts[2];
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
		$f = is_file($path) ? @fopen($path, 'rb') : false;
		if ($f) {
			ReadDataLine($f, 256);
			$start = ftell($f);
			fclose($f);
		}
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

function DataVolume(&$d, $v) {
	if ($d['f']) {
		fclose($d['f']);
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
function ParseEntry($line) {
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
		$problem = TargetProblem($name);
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
function FirstBytes(&$d, $head, $size) {
	DataSeek($d, $head);
	DataLine($d, 16384);
	if ($size == 0) {
		return '';
	}
	return substr((string) base64_decode((string) DataLine($d, 200), true), 0, strlen(TempGuard()));
}

// One step of the installation: decodes from where the last step stopped until the time is
// up, then names where the next one starts. A step that dies leaves nothing in place that
// was not checked, so running it again from the same state is safe. One installation runs at
// a time: the steps of another page wait until it has ended, or take over once its steps stop.
function InstallStep() {
	global $PROJ_INDEX, $PROJ_KEEP, $LOCK, $TOKEN;
	PlainAnswers();
	$missing = MissingFunction(array('fopen', 'fclose', 'fwrite', 'fread', 'fgets', 'fflush', 'fseek', 'ftell', 'ftruncate', 'feof', 'rewind', 'fstat', 'flock', 'rename', 'unlink', 'mkdir', 'realpath', 'is_link', 'file_exists', 'is_file', 'is_dir', 'is_readable', 'is_writable', 'filesize', 'fileperms', 'stat', 'clearstatcache', 'pathinfo', 'base64_decode', 'crc32', 'microtime', 'ini_get', 'register_shutdown_function'));
	if ($missing !== '') {
		Abort('', "\n" . MissingFunctionText($missing));
	}
	register_shutdown_function('ReportStepFailure');
	$started = microtime(true);
	$budget = StepBudget();
	$TOKEN = isset($_GET['tok']) ? (string) $_GET['tok'] : '';
	// The page names its chain from the first step on, so that it knows its own step again
	// when that one dies and is asked for once more.
	$fresh = isset($_GET['new']) && strlen($TOKEN) == 32 && strspn($TOKEN, '0123456789abcdef') == 32;
	$scan = isset($_GET['scan']) ? (int) $_GET['scan'] : -1;
	$at = isset($_GET['at']) ? (int) $_GET['at'] : -1;
	$head = isset($_GET['head']) ? (int) $_GET['head'] : -1;
	$done = isset($_GET['done']) ? (int) $_GET['done'] : 0;
	$chk = isset($_GET['chk']) ? (int) $_GET['chk'] : -1;
	$crc = isset($_GET['crc']) ? CrcFromHex($_GET['crc']) : 0;
	$count = isset($_GET['n']) ? (int) $_GET['n'] : 0;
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
		$state = $_GET;
		unset($state['action']);
		Wait('', $state);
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
		$at = $head = $chk = $scan = -1;
		$count = 0;
	} else if (!$record) {
		// A step of no installation that runs here: it changes nothing, and the lock file it
		// made goes.
		ReleaseLock($LOCK, true);
		die('No installation that this page started runs here: nothing has been changed. Open this installation script again to install.<!--QP-ENDED-->');
	} else if (!$own) {
		Wait('Another installation has taken over from this one. This page waits for it to end...', array());
	}

	$d = DataOpen();
	if (!$d) {
		Abort('');
	}
	if ($at < 0) {
		// Every data file and every target checked before the first file is written.
		if ($scan < 0) {
			DataCheck($d);
			$scan = $d['bases'][0];
		}
		$scan = ScanTargets($d, $scan, $started, $budget);
		if ($scan >= 0) {
			NextStep(array('scan' => $scan), '');
		}
		$at = $d['bases'][0];
	}
	$guard = strlen(TempGuard());
	$temp = '';
	while (true) {
		if ($head < 0) {
			if (microtime(true) - $started > $budget) {
				NextStep(array('at' => $at, 'n' => $count), '');
			}
			DataSeek($d, $at);
			do {
				$head = DataTell($d);
				$line = DataLine($d, 16384);
			} while ($line === '');
			if ($line === false) {
				echo 'The installer ends before its last file.';
				Abort('');
			}
			if (substr($line, 0, 4) === 'END ') {
				if ($line !== 'END ' . $count) {
					echo 'The installer ends before its last file.';
					Abort('');
				}
				break;
			}
			$entry = ParseEntry($line);
			if ($entry === false) {
				echo 'Extracting ' . HtmlForm($line) . '...';
				Abort('');
			}
			echo ($entry[1] < 0 ? 'Making folder ' : 'Extracting ') . HtmlForm($entry[0]) . '...';
			$done = 0;
			$chk = -1;
			$at = DataTell($d);
		} else {
			DataSeek($d, $head);
			$entry = ParseEntry(DataLine($d, 16384));
			if ($entry === false) {
				Abort('');
			}
		}
		list($name, $size, $want) = $entry;
		if (UnsafeName($name, DIRECTORY_SEPARATOR)) {
			Abort('');
		}
		if ($size < 0) {
			if (!FolderIsSafe($name) || !ForceDirectories($name) || !FolderIsSafe($name)) {
				Abort('');
			}
			echo " [ ok ]\n";
			$count++;
			$head = -1;
			continue;
		}
		// A file of the installer's own name would take its place, and the next step would run
		// the project's file instead.
		if (SameFile($name, __FILE__)) {
			Abort('', "\nRename this installation script, then run it again: the project has a file of its name.");
		}
		if (IsDataFile($d, $name)) {
			Abort('', "\nThe project has a file of the name of a data file of this installer: pack it under another project name.");
		}
		// Nothing is made or written through a link, and nothing replaces what may not be.
		$info = pathinfo($name);
		if (!FolderIsSafe($info['dirname'])) {
			Abort('');
		}
		ForceDirectories($info['dirname']);
		if (!FolderIsSafe($info['dirname']) || TargetMode($name) === false) {
			Abort('');
		}
		$temp = TempName($name);

		if ($chk < 0) {
			// The earlier step's bytes stay only where they all are; beyond them may lie what a
			// step that died wrote. The guard stands in place of the first bytes.
			$keep = $done > $guard ? $done : $guard;
			clearstatcache();
			$out = false;
			if ($done > 0 && !is_link($temp) && is_file($temp) && filesize($temp) >= $keep) {
				$out = fopen($temp, 'r+b');
				if ($out && (!ftruncate($out, $keep) || fseek($out, $keep) !== 0)) {
					fclose($out);
					$out = false;
				}
			}
			if (!$out) {
				if ($done > 0) {
					DataSeek($d, $head);
					DataLine($d, 16384);
					$at = DataTell($d);
				}
				$done = 0;
				WriteRecord($temp);
				$out = OpenTemp($temp);
			}
			if (!$out) {
				Abort($temp);
			}
			DataSeek($d, $at);
			while ($done < $size) {
				if (microtime(true) - $started > $budget) {
					if (!fclose($out)) {
						Abort($temp);
					}
					NextStep(array('at' => $at, 'head' => $head, 'done' => $done, 'n' => $count), $temp);
				}
				// A few hundred lines at a time: whole lines hold whole groups of three bytes.
				$text = '';
				$expected = 0;
				for ($k = 0; $k < 256 && $done + $expected < $size; $k++) {
					$line = DataLine($d, 200);
					$length = LineLength($size, $done + $expected);
					if ($line === false || strlen($line) !== $length) {
						fclose($out);
						Abort($temp);
					}
					$text .= $line;
					$left = $size - $done - $expected;
					$expected += $left < 57 ? $left : 57;
				}
				$data = base64_decode($text, true);
				if ($data === false || strlen($data) !== $expected) {
					fclose($out);
					Abort($temp);
				}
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
			$first = FirstBytes($d, $head, $size);
			$chk = strlen($first);
			$crc = crc32($first) & Mask32();
		}

		// The checksum is taken of the bytes on the disk, not of those the step meant to write.
		// A step that died after the rename left no temporary: the file is written again.
		clearstatcache();
		if (is_link($temp) || !is_file($temp)) {
			DataSeek($d, $head);
			DataLine($d, 16384);
			$at = DataTell($d);
			$done = 0;
			$chk = -1;
			continue;
		}
		$in = fopen($temp, 'rb');
		if (!$in || fseek($in, $chk) !== 0) {
			Abort($temp);
		}
		while ($chk < $size) {
			if (microtime(true) - $started > $budget) {
				fclose($in);
				NextStep(array('at' => $at, 'head' => $head, 'done' => $done, 'chk' => $chk,
					'crc' => CrcHex($crc), 'n' => $count), $temp);
			}
			$piece = fread($in, $size - $chk < 1048576 ? $size - $chk : 1048576);
			if ($piece === false || $piece === '') {
				fclose($in);
				Abort($temp);
			}
			$crc = crc32(CrcBridge($crc) . $piece) & Mask32();
			$chk += strlen($piece);
		}
		fclose($in);
		// Renamed into place only once complete and checked: a good file is never replaced by
		// part of one.
		$existing = TargetMode($name);
		if ($crc !== $want || !PlaceFile($temp, $name, FirstBytes($d, $head, $size), $size, $existing)) {
			Abort($temp);
		}
		// The permission bits and the time of change the packing machine gave, where this
		// server allows them; a file that was here keeps the bits it had, and the bits that
		// would run the file as its owner are never set.
		if ($entry[3] >= 0 && $existing === -1 && FunctionUsable('chmod')) {
			@chmod($name, $entry[3] & 0777);
		}
		if ($entry[4] >= 0 && FunctionUsable('touch')) {
			@touch($name, $entry[4]);
		}
		echo " [ ok ]\n";
		$temp = '';
		$count++;
		$head = -1;
		$chk = -1;
	}
	DataClose($d);
#+gate 	GateStep(true);
	// The data files first: a program left without them does no harm.
	$deleted = !$PROJ_KEEP && DataDelete($d) && @unlink(__FILE__);
	ReleaseLock($LOCK, true);
	echo "\nDone. Now redirecting to " . HtmlForm($PROJ_INDEX) . '...</pre>';
	if (!$deleted) {
		echo '<p><b>PLEASE DELETE THIS INSTALLATION SCRIPT NOW!!!</b></p>';
	}
	die('<!--QP-END-->');
}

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
/*@PAGE@*/
<?php
}
// The writer ends the program here with __halt_compiler(); the data follows it.
