#include <QApplication>

#include "app/end_requests.h"
#include "app/startup.h"
#include "platform/allocator.h"

int main(int argc, char** argv) {
    quillpack::platform::ReturnLargeBlocksWhenFreed();
    // --help and --version need no display.
    if (const std::optional<int> printed = quillpack::app::RunWithoutWindow(argc, argv))
        return *printed;
    int status = 0;
    {
        QApplication application(argc, argv);
        const std::string folder = quillpack::app::StartFolder(QApplication::arguments(), status);
        if (status != 0)
            return status;
        status = quillpack::app::Run(application, folder);
    }
    // Stopped by a signal: the process ends by it, as if it had not been caught.
    quillpack::app::EndRequests::EndBySignal();
    return status;
}
