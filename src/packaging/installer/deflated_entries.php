<?php
# The ordinary installer's part for deflated entries, array(SIZE, CRC32, TEXT): the build puts
# it into the compressed installer's program ("#" lines are notes, left out).

# An entry's bytes: a deflated one inflated and checked, an ordinary one decoded. A damaged
# entry ends the run, naming it, before anything is written for it.
function EntryData($path) {
	global $files;
	$entry = $files[$path];
	if (!is_array($entry)) { return base64_decode($entry); }
	$data = InflateBytes(base64_decode($entry[2]), $entry[0]);
	if ($data === false || sprintf('%08x', crc32($data)) !== $entry[1]) {
		die(" [ NOT OK - ABORTING ]\nThe installer's data for " . HtmlForm($path) . ' is damaged: upload the installer again, whole, then run it again.');
	}
	return $data;
}

# The memory an entry takes while it is written: its decoded bytes, and a deflated one's file
# four times (gzinflate grows its buffer by copies; the run checks and writes what it gave).
function EntryNeed($content) {
	if (!is_array($content)) { return strlen($content); }
	return strlen($content[2]) + 4 * $content[0];
}
