// Tarvo's entry point: builds the process-wide objects in order, reads the
// command line and tears everything down again. The window and the frame
// loop are not started yet.
#include "app/CommandLine.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

int main(int argc, char** argv)
{
    using namespace AppCore;

    // Workers: one fewer than the hardware threads, passed as an 8-bit count.
    ch_ThreadPool pool(static_cast<unsigned char>(std::thread::hardware_concurrency() - 1));
    SetTPOOL(&pool);

    std::unique_ptr<AppDataIO> hub;
    bool failed = false;
    FailureKind failure = FailureKind::Other;
    std::string failureText;
    try {
        hub = std::make_unique<AppDataIO>(argc > 0 ? argv[0] : "tarvo");
        ReadCommandLine(argc, argv, *hub, std::cerr);
        std::printf("Tarvo %d.%d\n", TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR);
    } catch (const std::runtime_error& e) {
        failed = true;
        failure = FailureKind::Runtime;
        failureText = e.what();
    } catch (const std::exception& e) {
        failed = true;
        failure = FailureKind::Other;
        failureText = e.what();
    }

    if (failed) {
        std::printf("%s\n", FailureLine(failure, failureText).c_str());
        std::fflush(stdout);
        // After an unexpected exception nothing is shut down in order.
        if (failure != FailureKind::Other)
            pool.JoinThreads();
        hub.reset();
        return FailureExitStatus(failure);
    }

    pool.JoinThreads();
    hub.reset();
    return 0;
}
