// Tarvo's entry point: builds the process-wide objects in order, reads the
// command line, opens the window and runs the frame loop until the user
// quits, then tears everything down again.
#include "app/CommandLine.h"
#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "server/ServerConnect.h"
#include "server/ServerInstall.h"
#include "sheets/SheetManager.h"
#include "ui/core/UIClock.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

int main(int argc, char** argv)
{
    using namespace AppCore;

    // The one server connection comes first and goes last.
    ServerConnect server;
    SetSERVER(&server);

    // Workers: one fewer than the hardware threads, passed as an 8-bit count.
    ch_ThreadPool pool(static_cast<unsigned char>(std::thread::hardware_concurrency() - 1));
    SetTPOOL(&pool);

    std::unique_ptr<AppDataIO> hub;
    std::unique_ptr<Window> window;
    std::unique_ptr<PipelineManager> pipelines;
    bool failed = false;
    FailureKind failure = FailureKind::Other;
    std::string failureText;
    try {
        hub = std::make_unique<AppDataIO>(argc > 0 ? argv[0] : "tarvo");
        ReadCommandLine(argc, argv, *hub, std::cerr);
        InstallServer(server, *hub);
        std::printf("Tarvo %d.%d\n", TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR);
        std::fflush(stdout);

        // The sheet layer comes up before the window: blank project, the
        // start-up path, server recipes.
        Blocks::SheetManager::Install(*hub).Init();
        window = std::make_unique<Window>();
        pipelines = std::make_unique<PipelineManager>("Tarvo", *hub);
        AttachServerToShell(server, *pipelines);
        window->Create("Tarvo", 885, 558);
        pipelines->InitPipelines(window->GetParameters());
        window->RenderingLoop(*pipelines);
    } catch (const vk::SystemError& e) {
        failed = true;
        failure = FailureKind::Vulkan;
        failureText = e.what();
    } catch (const std::runtime_error& e) {
        failed = true;
        failure = FailureKind::Runtime;
        failureText = e.what();
    } catch (const std::exception& e) {
        failed = true;
        failure = FailureKind::Other;
        failureText = e.what();
    }

    // The network thread's notices reach the renderer: it stops first.
    server.Disconnect();
    // The renderer waits for the GPU before it goes; the window goes after it.
    pipelines.reset();
    window.reset();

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
