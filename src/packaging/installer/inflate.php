<?php
# What a compressed installer adds to its program: PHP's gzinflate where the server has it,
# else an inflater of its own (raw DEFLATE, RFC 1951), slower but the same bytes. The build
# embeds this file as code_block.php is embedded ("#" lines are notes, left out). PHP 5.2 on,
# 32-bit integers too: the bit buffer never holds more than 24 bits.

# Whether this PHP has zlib's inflater and lets the installer call it.
function HasGzinflate() {
	if (!function_exists('gzinflate')) { return false; }
	$disabled = explode(',', strtolower(str_replace(' ', '', (string) ini_get('disable_functions'))));
	return !in_array('gzinflate', $disabled);
}

function InflaterNote() {
	if (HasGzinflate()) { return 'Files are inflated with PHP\'s zlib (gzinflate).'; }
	return 'This PHP has no zlib: files are inflated by the installer\'s own inflater, which is slower.';
}

# The decoding table of a Huffman code given by its code lengths: entry (symbol << 4 | length)
# under the code's bits in the order they are read, -1 where no code is; array(table, bits),
# or false for lengths that make no code (over-subscribed, or incomplete where that is wrong).
function InflateCode($lengths, $complete) {
	$count = array_fill(0, 16, 0);
	$max = 0;
	foreach ($lengths as $len) {
		$count[$len]++;
		if ($len > $max) { $max = $len; }
	}
	if ($max == 0) { return array(array(-1, -1), 1); }
	$left = 1;
	for ($len = 1; $len <= 15; $len++) {
		$left = ($left << 1) - $count[$len];
		if ($left < 0) { return false; }
	}
	if ($left > 0 && ($complete || $max != 1)) { return false; }
	$next = array(0, 0);
	$code = 0;
	for ($len = 1; $len <= $max; $len++) {
		$code = ($code + ($len > 1 ? $count[$len - 1] : 0)) << 1;
		$next[$len] = $code;
	}
	$size = 1 << $max;
	$table = array_fill(0, $size, -1);
	foreach ($lengths as $sym => $len) {
		if ($len == 0) { continue; }
		$c = $next[$len]++;
		$r = 0;
		for ($i = 0; $i < $len; $i++) {
			$r = ($r << 1) | ($c & 1);
			$c >>= 1;
		}
		$entry = ($sym << 4) | $len;
		for ($i = $r; $i < $size; $i += 1 << $len) { $table[$i] = $entry; }
	}
	return array($table, $max);
}

function InflateFixed() {
	static $codes = null;
	if ($codes === null) {
		$lit = array_merge(array_fill(0, 144, 8), array_fill(144, 112, 9), array_fill(256, 24, 7), array_fill(280, 8, 8));
		$codes = array(InflateCode($lit, false), InflateCode(array_fill(0, 32, 5), false));
	}
	return $codes;
}

# The state of an inflation: the stream's bytes ('data', 'n' of them), the reading position
# with the bits read ahead ('pos', 'buf', 'cnt'), what is written ('total' bytes, at most
# 'limit'), in 'parts' but the last 32 KiB ('out', 'outLen'), which references reach back into:
# appending to one long string would copy it again and again. Each step below takes what it
# uses into its own variables and gives it back, so that the loops read no array.
function InflateState($data, $limit) {
	return array('data' => $data, 'n' => strlen($data), 'pos' => 0, 'buf' => 0, 'cnt' => 0,
		'limit' => $limit, 'parts' => array(), 'out' => '', 'outLen' => 0, 'total' => 0);
}

# A stored block: the rest of the byte goes, and whole bytes read ahead are read again; false
# where it is damaged or too long.
function InflateStored(&$s) {
	$data = $s['data'];
	$pos = $s['pos'] - ($s['cnt'] >> 3);
	$s['buf'] = 0;
	$s['cnt'] = 0;
	if ($pos + 4 > $s['n']) { return false; }
	$len = ord($data[$pos]) | (ord($data[$pos + 1]) << 8);
	$nlen = ord($data[$pos + 2]) | (ord($data[$pos + 3]) << 8);
	$pos += 4;
	if ($len != (~$nlen & 0xFFFF) || $pos + $len > $s['n'] || $s['total'] + $len > $s['limit']) { return false; }
	$s['out'] .= substr($data, $pos, $len);
	$s['pos'] = $pos + $len;
	$s['outLen'] += $len;
	$s['total'] += $len;
	return true;
}

# The codes of a block with dynamic codes, from its header: array(literal code, distance
# code), or false where the header makes none.
function InflateDynamicCodes(&$s) {
	static $order = array(16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15);
	$data = $s['data'];
	$n = $s['n'];
	$pos = $s['pos'];
	$buf = $s['buf'];
	$cnt = $s['cnt'];
	while ($cnt < 14) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
	$hlit = ($buf & 31) + 257;
	$hdist = (($buf >> 5) & 31) + 1;
	$hclen = (($buf >> 10) & 15) + 4;
	$buf >>= 14;
	$cnt -= 14;
	if ($hlit > 286 || $hdist > 30) { return false; }
	$cl = array_fill(0, 19, 0);
	for ($i = 0; $i < $hclen; $i++) {
		while ($cnt < 3) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
		$cl[$order[$i]] = $buf & 7;
		$buf >>= 3;
		$cnt -= 3;
	}
	$clc = InflateCode($cl, true);
	if ($clc === false) { return false; }
	list($ctab, $cbits) = $clc;
	$cmask = (1 << $cbits) - 1;
	$lengths = array();
	$want = $hlit + $hdist;
	while (count($lengths) < $want) {
		while ($cnt < 14) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
		$e = $ctab[$buf & $cmask];
		if ($e < 0) { return false; }
		$buf >>= $e & 15;
		$cnt -= $e & 15;
		$sym = $e >> 4;
		if ($sym < 16) {
			$lengths[] = $sym;
			continue;
		}
		if ($sym == 16) {
			if (!count($lengths)) { return false; }
			$value = $lengths[count($lengths) - 1];
			$repeat = 3 + ($buf & 3);
			$buf >>= 2;
			$cnt -= 2;
		} else if ($sym == 17) {
			$value = 0;
			$repeat = 3 + ($buf & 7);
			$buf >>= 3;
			$cnt -= 3;
		} else {
			$value = 0;
			$repeat = 11 + ($buf & 127);
			$buf >>= 7;
			$cnt -= 7;
		}
		if (count($lengths) + $repeat > $want) { return false; }
		for ($i = 0; $i < $repeat; $i++) { $lengths[] = $value; }
	}
	$s['pos'] = $pos;
	$s['buf'] = $buf;
	$s['cnt'] = $cnt;
	if ($lengths[256] == 0) { return false; }
	$lit = InflateCode(array_slice($lengths, 0, $hlit), false);
	$dist = InflateCode(array_slice($lengths, $hlit), false);
	if ($lit === false || $dist === false) { return false; }
	return array($lit, $dist);
}

# A block's data by its codes, to its end of block; false where it is damaged or too long.
function InflateCodes(&$s, $lit, $dist) {
	static $lbase = array(3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258);
	static $lext = array(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0);
	static $dbase = array(1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577);
	static $dext = array(0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13);
	$data = $s['data'];
	$n = $s['n'];
	$pos = $s['pos'];
	$buf = $s['buf'];
	$cnt = $s['cnt'];
	$limit = $s['limit'];
	$out = $s['out'];
	$outLen = $s['outLen'];
	$total = $s['total'];
	list($ltab, $lbits) = $lit;
	list($dtab, $dbits) = $dist;
	$lmask = (1 << $lbits) - 1;
	$dmask = (1 << $dbits) - 1;
	while (true) {
		if ($outLen >= 131072) {
			$s['parts'][] = substr($out, 0, $outLen - 32768);
			$out = substr($out, $outLen - 32768);
			$outLen = 32768;
		}
		while ($cnt < $lbits) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
		$e = $ltab[$buf & $lmask];
		if ($e < 0) { return false; }
		$buf >>= $e & 15;
		$cnt -= $e & 15;
		$sym = $e >> 4;
		if ($sym < 256) {
			$out .= chr($sym);
			$outLen++;
			if (++$total > $limit) { return false; }
			continue;
		}
		if ($sym == 256) { break; }
		$sym -= 257;
		if ($sym >= 29 || $pos > $n + 4) { return false; }
		$len = $lbase[$sym];
		if ($lext[$sym]) {
			while ($cnt < $lext[$sym]) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
			$len += $buf & ((1 << $lext[$sym]) - 1);
			$buf >>= $lext[$sym];
			$cnt -= $lext[$sym];
		}
		while ($cnt < $dbits) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
		$e = $dtab[$buf & $dmask];
		if ($e < 0 || ($e >> 4) >= 30) { return false; }
		$buf >>= $e & 15;
		$cnt -= $e & 15;
		$sym = $e >> 4;
		$d = $dbase[$sym];
		if ($dext[$sym]) {
			while ($cnt < $dext[$sym]) { $buf |= ($pos < $n ? ord($data[$pos]) : 0) << $cnt; $pos++; $cnt += 8; }
			$d += $buf & ((1 << $dext[$sym]) - 1);
			$buf >>= $dext[$sym];
			$cnt -= $dext[$sym];
		}
		if ($d > $total || $total + $len > $limit) { return false; }
		if ($d >= $len) {
			$out .= substr($out, $outLen - $d, $len);
		} else {
			$out .= substr(str_repeat(substr($out, $outLen - $d), (int) ceil($len / $d)), 0, $len);
		}
		$outLen += $len;
		$total += $len;
	}
	$s['pos'] = $pos;
	$s['buf'] = $buf;
	$s['cnt'] = $cnt;
	$s['out'] = $out;
	$s['outLen'] = $outLen;
	$s['total'] = $total;
	return true;
}

# The bytes of a raw DEFLATE stream, at most $limit of them; false for a stream that is
# damaged, cut short, or longer than that.
function InflateString($data, $limit) {
	$s = InflateState($data, $limit);
	do {
		while ($s['cnt'] < 3) { $s['buf'] |= ($s['pos'] < $s['n'] ? ord($data[$s['pos']]) : 0) << $s['cnt']; $s['pos']++; $s['cnt'] += 8; }
		$final = $s['buf'] & 1;
		$type = ($s['buf'] >> 1) & 3;
		$s['buf'] >>= 3;
		$s['cnt'] -= 3;
		if ($type == 0) {
			if (!InflateStored($s)) { return false; }
		} else {
			$codes = $type == 1 ? InflateFixed() : ($type == 2 ? InflateDynamicCodes($s) : false);
			if ($codes === false || !InflateCodes($s, $codes[0], $codes[1])) { return false; }
		}
		# Reading on past the end of the data fills in nothing but zero bits.
		if ($s['pos'] - ($s['cnt'] >> 3) > $s['n']) { return false; }
	} while (!$final);
	$s['parts'][] = $s['out'];
	return implode('', $s['parts']);
}

# The $size bytes of a deflated text, by gzinflate where this PHP has it; false where the data
# is damaged.
function InflateBytes($data, $size) {
	if (!is_string($data)) { return false; }
	$bytes = HasGzinflate() ? @gzinflate($data, $size > 0 ? $size : 1) : InflateString($data, $size);
	if (!is_string($bytes) || strlen($bytes) !== $size) { return false; }
	return $bytes;
}
