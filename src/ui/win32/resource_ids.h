#pragma once

// The program's resources, shared by its resource script and the windows that load them.
#define QUILLPACK_ICON 100
#define QUILLPACK_BANNER 101
