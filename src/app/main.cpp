/*
 * Starts the program: the allocator setting first, then QApplication, then Run().
 */
#include <QApplication>

#include "app/startup.h"
#include "platform/allocator.h"

int main(int argc, char** argv) {
    quillpack::platform::ReturnLargeBlocksWhenFreed();
    QApplication application(argc, argv);
    return quillpack::app::Run(application);
}
