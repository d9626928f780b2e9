// libFuzzer target for opening a packed project: the input is a ".tvo"
// archive as a user gives it, unpacked beside itself by the registry's
// unpacking job and, when that ends well, opened as the project. Whatever
// the bytes, nothing is written outside the folder the archive unpacks into,
// an archive that is refused is said to be, and a project that opened saves.
// Fuzz sources: sheets app ui gpu data core
#include "fuzz/FuzzSupport.h"
#include "sheets/tiles/ProjectPacking.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fuzzsupport::ScratchProject* g_archiveWorld = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_archiveWorld = new fuzzsupport::ScratchProject("archive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Blocks::SheetManager& sheets = *g_archiveWorld->sheets;
    const fs::path packs = g_archiveWorld->root / "packs";
    std::error_code ec;
    fs::remove_all(packs, ec);
    fs::create_directories(packs);
    const fs::path archive = packs / "Sales.tvo";
    fuzzsupport::WriteBytes(archive, std::string_view(reinterpret_cast<const char*>(data), size));

    Blocks::StartUnpacking();
    const bool unpacked = sheets.UnPackProject(archive);
    const std::string folder = Blocks::UnpackFolder();
    if (unpacked != !folder.empty() || !AppCore::ADIO->PackDone.load())
        std::abort();
    // The archive's folder holds the archive and at most the one folder it
    // unpacked into; nothing inside that folder leads out of it.
    for (const fs::directory_entry& entry : fs::directory_iterator(packs)) {
        if (entry.path() == archive)
            continue;
        if (entry.is_symlink() || !entry.is_directory() || entry.path().filename().string().rfind("Sales", 0) != 0)
            std::abort();
        for (const fs::directory_entry& inner : fs::recursive_directory_iterator(entry.path()))
            if (inner.is_symlink() || (!inner.is_directory() && !inner.is_regular_file()))
                std::abort();
    }
    if (!unpacked) {
        // The pop-up says so.
        if (Blocks::PackStatusText().rfind("Failed to unpack project: Sales.tvo", 0) != 0)
            std::abort();
        return 0;
    }
    if (fs::path(folder).parent_path() != packs || !fs::is_directory(folder))
        std::abort();
    Blocks::SetUnpackFolder("");
    if (!sheets.OpenProject(folder, 0))
        return 0;
    if (!sheets.SaveProject())
        std::abort();
    // Back to a project outside the scratch folder of the next input.
    sheets.SetProjectFolder(g_archiveWorld->root / "Proj", "Proj");
    return 0;
}
