/*
 * The Windows entry point, which hands the show command to Run().
 */
#include <windows.h>

#include "app/win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    return quillpack::app::win32::Run(showCommand);
}
