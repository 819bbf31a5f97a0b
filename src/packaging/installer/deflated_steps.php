<?php
# The stepped installer's part for deflated entries: the build puts it into the compressed
# installer's program, beside the functions whose names it takes over there (ParseEntry,
# EntryPiece, FirstBytes; "#" lines are notes).
# A deflated entry's line ends with " deflated"; its text is a run of pieces, each a line
# "STORED ORIGINAL" and the Base64 lines of its STORED bytes, which inflate alone to ORIGINAL.

function ParseEntry($line) {
	$line = (string) $line;
	$deflated = substr($line, -9) === ' deflated';
	$entry = ParseStoredEntry($deflated ? substr($line, 0, -9) : $line);
	if ($entry !== false) { $entry[5] = $deflated; }
	return $entry;
}

# The next piece of a deflated entry, at most $left bytes, inflated; false where it is damaged.
function ReadPiece(&$d, $left) {
	$parts = explode(' ', (string) DataLine($d, 200));
	if (count($parts) !== 2 || !IsDigits($parts[0]) || !IsDigits($parts[1])) { return false; }
	$stored = (int) $parts[0];
	$size = (int) $parts[1];
	if ($stored < 1 || $size < 1 || $size > $left || $size > 1048576 || $stored > $size + 1024) { return false; }
	$text = '';
	for ($done = 0; $done < $stored; $done += 57) {
		$line = DataLine($d, 200);
		if ($line === false || strlen($line) !== LineLength($stored, $done)) { return false; }
		$text .= $line;
	}
	$data = base64_decode($text, true);
	if ($data === false || strlen($data) !== $stored) { return false; }
	return InflateBytes($data, $size);
}

# A deflated entry's next bytes are its next piece, inflated.
function EntryPiece(&$d, $entry, $done) {
	if (!$entry[5]) { return StoredPiece($d, $entry, $done); }
	return ReadPiece($d, $entry[1] - $done);
}

# A deflated file's first bytes come from its first piece.
function FirstBytes(&$d, $head, $size) {
	DataSeek($d, $head);
	$entry = ParseEntry(DataLine($d, 16384));
	if ($entry === false || !$entry[5] || $size == 0) { return StoredFirstBytes($d, $head, $size); }
	$first = ReadPiece($d, $size);
	return $first === false ? '' : substr($first, 0, strlen(TempGuard()));
}
