#include <QApplication>

#include "app/end_requests.h"
#include "app/startup.h"
#include "platform/allocator.h"

int main(int argc, char** argv) {
    quillpack::platform::ReturnLargeBlocksWhenFreed();
    int status = 0;
    {
        QApplication application(argc, argv);
        status = quillpack::app::Run(application);
    }
    // Stopped by a signal: the process ends by it, as if it had not been caught.
    quillpack::app::EndRequests::EndBySignal();
    return status;
}
