<?php
# The password gate of a protected installer. The build puts these functions into the program
# of every layout in place of its line /*@GATE@*/, and only into a protected installer's:
# $PROJ_GATE, before the program, holds 'pbkdf2-sha256 ROUNDS SALT KEY' (hex), never the
# password. Lines like this one (a "#" after any tabs) are notes for its reader. It runs on
# every PHP from 5.2 on: hash_hmac is there, hash_pbkdf2 only from 5.5, random_bytes from 7.

# PBKDF2 over HMAC-SHA-256, one block of 32 bytes.
function GateDerive($password, $salt, $rounds) {
	if (function_exists('hash_pbkdf2')) { return hash_pbkdf2('sha256', $password, $salt, $rounds, 32, true); }
	$u = hash_hmac('sha256', $salt . "\0\0\0\1", $password, true);
	$t = $u;
	for ($i = 1; $i < $rounds; $i++) {
		$u = hash_hmac('sha256', $u, $password, true);
		$t ^= $u;
	}
	return $t;
}

# Whether two strings of the same length are equal, in a time that does not depend on where
# they differ.
function GateSame($a, $b) {
	if (strlen($a) != strlen($b)) { return false; }
	$diff = 0;
	for ($i = 0; $i < strlen($a); $i++) { $diff |= ord($a[$i]) ^ ord($b[$i]); }
	return $diff === 0;
}

function GatePart($n) {
	global $PROJ_GATE;
	$parts = explode(' ', $PROJ_GATE);
	return $parts[$n];
}

# Beside the installer, under a name that the server runs rather than sends: the wrong
# passwords of the last minute ("fail TIME"), the end of a refusal ("lock TIME") and the
# installations a password opened ("open SALT SHA256-OF-TOKEN TIME"), each on its own line.
function GateFileName() {
	return dirname(__FILE__) . '/~qp.~gate.php';
}

# The gate file, locked, with the records that still count; false where none can be made.
function GateOpen(&$records) {
	$name = GateFileName();
	if (is_link($name)) { @unlink($name); }
	$f = @fopen($name, 'a+b');
	if (!$f || !flock($f, LOCK_EX)) { return false; }
	$text = '';
	rewind($f);
	while (!feof($f)) {
		$piece = fread($f, 8192);
		if ($piece === false || $piece === '') { break; }
		$text .= $piece;
	}
	$now = time();
	$records = array();
	foreach (explode("\n", $text) as $line) {
		$p = explode(' ', $line);
		if (($p[0] == 'fail' && count($p) == 2 && $now - (int) $p[1] < 60)
			|| ($p[0] == 'lock' && count($p) == 2 && (int) $p[1] > $now)
			|| ($p[0] == 'open' && count($p) == 4 && $now - (int) $p[3] < 600)) { $records[] = $line; }
	}
	return $f;
}

# Writes the records back and lets the file go; a file left with none goes too.
function GateClose($f, $records) {
	ftruncate($f, 0);
	if (count($records)) {
		fwrite($f, TempGuard() . "\n" . implode("\n", $records) . "\n");
		fflush($f);
	} else {
		@unlink(GateFileName());
	}
	flock($f, LOCK_UN);
	fclose($f);
}

function GateRefuse($message) {
	die($message . ' Nothing has been written. [ NOT OK - ABORTING ]<!--QP-ABORT-->');
}

# A random token of one installation, from the best source this PHP has.
function GateToken() {
	$bytes = '';
	if (function_exists('random_bytes')) {
		try { $bytes = random_bytes(16); } catch (Exception $e) { $bytes = ''; }
	}
	if (strlen($bytes) != 16 && function_exists('openssl_random_pseudo_bytes')) {
		$strong = false;
		$bytes = openssl_random_pseudo_bytes(16, $strong);
		if (!$strong) { $bytes = ''; }
	}
	if (strlen($bytes) != 16 && is_readable('/dev/urandom') && ($u = @fopen('/dev/urandom', 'rb'))) {
		$bytes = fread($u, 16);
		fclose($u);
	}
	if (strlen($bytes) != 16) { GateRefuse('This server gives PHP no random source for the installation\'s token.'); }
	return bin2hex($bytes);
}

# The password the page's form sent, against the gate: on a wrong one, and for a minute after
# ten wrong ones within a minute, the request ends here. With $opens, the token of the
# installation the password opened, which each of its steps carries; else true.
function GatePassword($opens) {
	if (!isset($_SERVER['REQUEST_METHOD']) || $_SERVER['REQUEST_METHOD'] !== 'POST' || !isset($_POST['password'])) {
		GateRefuse('This installer asks for its password: type it on the installation page.');
	}
	$typed = (string) $_POST['password'];
	if ($typed === '') { GateRefuse('Type the installer\'s password.'); }
	$records = array();
	$f = GateOpen($records);
	if (!$f) { GateRefuse('The installer cannot keep count of wrong passwords here: the server may not write in its folder.'); }
	$now = time();
	$fails = 0;
	foreach ($records as $line) {
		$p = explode(' ', $line);
		if ($p[0] == 'lock') {
			GateClose($f, $records);
			GateRefuse('Too many wrong passwords: this installer refuses every password for a minute. Try again after that.');
		}
		if ($p[0] == 'fail') { $fails++; }
	}
	if (!GateSame(GateDerive($typed, pack('H*', GatePart(2)), (int) GatePart(1)), pack('H*', GatePart(3)))) {
		$records[] = 'fail ' . $now;
		if ($fails + 1 >= 10) { $records[] = 'lock ' . ($now + 60); }
		GateClose($f, $records);
		GateRefuse('Wrong password.');
	}
	$kept = array();
	foreach ($records as $line) {
		if (substr($line, 0, 5) == 'open ') { $kept[] = $line; }
	}
	$token = true;
	if ($opens) {
		$token = GateToken();
		$kept[] = 'open ' . GatePart(2) . ' ' . hash('sha256', $token) . ' ' . $now;
	}
	GateClose($f, $kept);
	return $token;
}

# Whether a step carries the token of an installation that this installer's password opened;
# a step that does not ends here. Each step keeps the token alive for ten minutes more, and
# with $ends the installation's token goes.
function GateStep($ends) {
	$token = isset($_POST['key']) ? (string) $_POST['key'] : '';
	$records = array();
	$f = $token !== '' && isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' ? GateOpen($records) : false;
	$found = false;
	$kept = array();
	foreach ($records as $line) {
		$p = explode(' ', $line);
		if ($p[0] == 'open' && $p[1] === GatePart(2) && GateSame($p[2], hash('sha256', $token))) {
			$found = true;
			if (!$ends) { $kept[] = 'open ' . $p[1] . ' ' . $p[2] . ' ' . time(); }
		} else {
			$kept[] = $line;
		}
	}
	if ($f) { GateClose($f, $kept); }
	if (!$found) { GateRefuse('This request carries no token of an installation that the password opened: type the password on the installation page.'); }
	return true;
}
