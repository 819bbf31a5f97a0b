<?php
// The tests' own hold on an installer request, given to `php -S` as auto_prepend_file: every
// plain file operation of the request passes through this wrapper of the "file" scheme. The
// write that takes the file named by QP_HOLD_FILE (a name relative to the served folder) past
// QP_HOLD_AFTER bytes creates QP_HOLD_DIR/held, then waits until QP_HOLD_DIR/release exists
// and, with QP_HOLD_SECONDS, until the request has run that long: a step stopped at a known
// place, whatever the machine's speed. QP_HOLD_SPIN makes it spin instead until PHP's
// max_execution_time ends the request; QP_HOLD_FATAL makes it end the request at once with a
// fatal error (memory exhausted). Each request holds once at most.
class QpHoldFile {
	public $context;
	private $handle = null;
	private $dir = null;
	private $path = '';
	private static $held = false;

	// Runs a file function with PHP's own wrapper, then puts this one back.
	private static function native($call, $args) {
		stream_wrapper_restore('file');
		$result = @call_user_func_array($call, $args);
		stream_wrapper_unregister('file');
		stream_wrapper_register('file', 'QpHoldFile');
		return $result;
	}

	private static function watched($path) {
		$name = getenv('QP_HOLD_FILE');
		if ($name === false || $name === '') { return false; }
		$root = rtrim($_SERVER['DOCUMENT_ROOT'], '/') . '/';
		$full = $path[0] === '/' ? $path : getcwd() . '/' . $path;
		return $full === $root . $name;
	}

	private function hold() {
		self::$held = true;
		$dir = getenv('QP_HOLD_DIR');
		if (getenv('QP_HOLD_SPIN')) {
			for ($n = 0; ; $n++) { }
		}
		if (getenv('QP_HOLD_FATAL')) {
			$all = str_repeat('x', 1 << 40);
		}
		self::native('file_put_contents', array($dir . '/held', (string) getmypid()));
		$until = (float) getenv('QP_HOLD_SECONDS');
		while (!self::native('file_exists', array($dir . '/release'))
			|| microtime(true) - $_SERVER['REQUEST_TIME_FLOAT'] <= $until) {
			usleep(20000);
		}
	}

	public function stream_open($path, $mode, $options, &$opened) {
		$this->handle = self::native('fopen', array($path, $mode, ($options & STREAM_USE_PATH) != 0));
		$this->path = $path;
		return $this->handle !== false && $this->handle !== null;
	}
	public function stream_read($count) { return fread($this->handle, $count); }
	public function stream_write($data) {
		$n = fwrite($this->handle, $data);
		if (!self::$held && $n && self::watched($this->path)) {
			$before = ftell($this->handle) - $n;
			$limit = (int) getenv('QP_HOLD_AFTER');
			if ($before <= $limit && $before + $n > $limit) {
				fflush($this->handle);
				$this->hold();
			}
		}
		return $n;
	}
	public function stream_close() { fclose($this->handle); }
	public function stream_eof() { return feof($this->handle); }
	public function stream_tell() { return ftell($this->handle); }
	public function stream_seek($offset, $whence) { return fseek($this->handle, $offset, $whence) === 0; }
	public function stream_flush() { return fflush($this->handle); }
	public function stream_stat() { return fstat($this->handle); }
	public function stream_truncate($size) { return ftruncate($this->handle, $size); }
	public function stream_lock($operation) { return $operation ? flock($this->handle, $operation) : true; }
	public function stream_set_option($option, $arg1, $arg2) { return false; }
	public function stream_metadata($path, $option, $value) {
		if ($option == STREAM_META_TOUCH) { return self::native('touch', array($path, $value[0], $value[1])); }
		if ($option == STREAM_META_ACCESS) { return self::native('chmod', array($path, $value)); }
		if ($option == STREAM_META_OWNER || $option == STREAM_META_OWNER_NAME) { return self::native('chown', array($path, $value)); }
		return self::native('chgrp', array($path, $value));
	}
	public function url_stat($path, $flags) {
		return self::native(($flags & STREAM_URL_STAT_LINK) ? 'lstat' : 'stat', array($path));
	}
	public function unlink($path) { return self::native('unlink', array($path)); }
	public function rename($from, $to) { return self::native('rename', array($from, $to)); }
	public function mkdir($path, $mode, $options) {
		return self::native('mkdir', array($path, $mode, ($options & STREAM_MKDIR_RECURSIVE) != 0));
	}
	public function rmdir($path, $options) { return self::native('rmdir', array($path)); }
	public function dir_opendir($path, $options) {
		$this->dir = self::native('opendir', array($path));
		return $this->dir !== false;
	}
	public function dir_readdir() { return readdir($this->dir); }
	public function dir_rewinddir() { rewinddir($this->dir); return true; }
	public function dir_closedir() { closedir($this->dir); return true; }
}

if (getenv('QP_HOLD_FILE')) {
	stream_wrapper_unregister('file');
	stream_wrapper_register('file', 'QpHoldFile');
}
