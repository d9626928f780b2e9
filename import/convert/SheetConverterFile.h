// One file the sheet converter writes: created at its final size, filled by
// positioned writes from any number of sections at once, pushed towards the
// disk while the conversion still runs, and made durable in one call before
// it is renamed into place. Pushing written pages towards the disk waits on
// the disk's queue (tenths of a second when it is busy), so a thread of the
// file's own starts it, for what was written since its last start, while
// the writes go on. Writing through write(2) instead of a shared
// mapping spares the page faults of a fresh mapping and, above all, the
// write-protection of every page (one TLB shootdown each) that flushing a
// mapping costs.
//
// Every write to one file holds that file's one lock while the kernel fills
// its pages, so sections writing at once wait for each other there rather
// than parse. With writing behind, each file has a writer thread of its own
// that takes the sections' finished buffers and writes them while the
// sections go on: the copy into the page cache overlaps the parsing, and
// two files are filled side by side.
//
// A large file written behind can go past the page cache instead: the
// kernel then neither allocates nor zeroes a page for it, and writes to one
// file need not wait for each other. Its room on the disk is taken at
// once, and each write's whole pages go straight to the disk from one of
// many writer threads, each write waiting for the disk. The pages at a
// write's two ends, which its neighbours share, are gathered in memory
// until they are whole and then go past the cache too; what a page still
// holds part-filled once the writes are done goes through the cache, so no
// page is written both ways at once. Where the file system refuses writes
// past the cache, every write goes through it as otherwise. The file holds
// the same bytes either way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Blocks {

class ConvertedFile {
public:
    // Bytes of a buffer that go to one place in the file.
    struct Piece {
        uint64_t From = 0;   // offset in the buffer
        uint64_t Length = 0; // bytes
        uint64_t Offset = 0; // offset in the file
    };

    ConvertedFile() = default;
    ~ConvertedFile();
    ConvertedFile(const ConvertedFile&) = delete;
    ConvertedFile& operator=(const ConvertedFile&) = delete;

    // Creates (or truncates) the file with size bytes of zeros; false with
    // Error() set on failure. behind: WriteBehind hands its buffers to the
    // file's writer thread; else it writes them at once. direct: the whole
    // pages of every write go past the page cache where the file system
    // lets them, written behind by several writer threads.
    bool Create(const std::string& path, uint64_t size, bool behind = false, bool direct = false);
    // Writes bytes at offset, all of them; false with Error() set on failure.
    // Safe from several threads at once on disjoint ranges.
    bool WriteAt(const void* bytes, uint64_t length, uint64_t offset);
    // Writes the pieces of bytes, each followed by the start of its
    // write-back. Writing behind, bytes goes to the writer thread and comes
    // back as a buffer whose writes are done (or an empty one), its content
    // left over; the call waits only while the writer holds more than its
    // share of buffers. False with Error() set once any write of the file
    // has failed, this one or an earlier one behind.
    bool WriteBehind(std::vector<char>& bytes, const std::vector<Piece>& pieces);
    // Waits until every buffer handed over is written, and writes what the
    // pages gathered for writing past the cache hold; false with Error()
    // set when one of them failed.
    bool Drain();
    // Reads back length bytes written before at offset, once the writes
    // behind are done; false with Error() set on failure or a short file.
    bool ReadAt(void* bytes, uint64_t length, uint64_t offset);
    // Notes a written range for write-back, so that the final Sync finds
    // most of the file on its way to the disk. The write-back starts on the
    // file's own thread once enough is written, never on the caller's.
    void StartWriteback(uint64_t offset, uint64_t length);
    // Waits until every write is done and the data and size are on the
    // disk; false with Error() set.
    bool Sync();
    // Ends the writer thread, after the writes handed to it, and closes.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // Bytes written past the page cache since Create.
    uint64_t DirectBytes() const { return m_directBytes; }
    uint64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }
    std::string Error() const;

private:
    struct Job {
        std::vector<char> Bytes;
        std::vector<Piece> Pieces;
    };
    // Writes the job's pieces; 0, or the reason the first failed write stopped.
    int WriteJob(const Job& job);
    // Writes length bytes at offset, past the cache where it can; writeback:
    // starts the write-back of what went through the cache. 0, or the reason.
    int Write(const char* bytes, uint64_t length, uint64_t offset, bool writeback);
    // Writes whole pages past the cache (through it once the file system
    // refuses); 0, or the reason.
    int WriteDirect(const char* bytes, uint64_t length, uint64_t offset, bool writeback);
    // Writes through the cache; 0, or the reason.
    int WriteCached(const char* bytes, uint64_t length, uint64_t offset, bool writeback);
    // Puts bytes within one page in that page's gathering, writing the page
    // past the cache once it is whole; 0, or the reason.
    int AddToPage(const char* bytes, uint64_t length, uint64_t offset);
    // Writes what the pages still gathering were given through the cache;
    // 0, or the reason.
    int FlushPages();
    // Opens the way past the cache, when the file system has one.
    void OpenDirect();
    void Writer();
    void Flusher();
    // The written range waiting for its write-back, left empty; under
    // m_flushMutex.
    std::pair<uint64_t, uint64_t> TakeUnflushed();
    bool WriterFailed() const;

    int m_fd = -1;
    uint64_t m_size = 0;
    std::string m_path;
    std::atomic<int> m_errno{0};
    // A write behind failed: every later one and the sync fail too.
    std::atomic<bool> m_behindFailed{false};

    // Set at Create; cleared, under the lock, when no writer thread can start.
    std::atomic<bool> m_behind{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_work;  // a job queued, or the writer told to end
    std::condition_variable m_done;  // a job written
    std::deque<Job> m_jobs;
    std::vector<std::vector<char>> m_spares;
    uint64_t m_queuedBytes = 0;
    int m_writing = 0; // jobs the writers are writing
    bool m_stop = false;
    std::vector<std::thread> m_writers;

    // The file opened past the cache, or -1; the alignment of its writes
    // (offset, length and memory); its aligned buffers for bytes that are not.
    int m_directFd = -1;
    uint64_t m_align = 0;
    std::atomic<bool> m_direct{false};
    std::atomic<uint64_t> m_directBytes{0};
    std::mutex m_stagingMutex;
    std::vector<char*> m_staging;
    // A page that writes fill in parts (where two writes meet), gathered
    // until it is whole: written past the cache then, so that no page is
    // written both ways while writes past the cache run.
    struct Page {
        Page() = default;
        Page(Page&& other) noexcept { *this = std::move(other); }
        Page& operator=(Page&& other) noexcept
        {
            std::swap(Bytes, other.Bytes);
            Covered.swap(other.Covered);
            Filled = other.Filled;
            return *this;
        }
        ~Page() { std::free(Bytes); }
        // Copies length bytes to at, noting them given.
        void Fill(const char* from, uint64_t at, uint64_t length);
        char* Bytes = nullptr;          // aligned, one page
        std::vector<uint64_t> Covered;  // a bit per byte given
        uint64_t Filled = 0;            // bytes given
    };
    std::mutex m_pageMutex;
    std::map<uint64_t, Page> m_pages; // by offset

    // The written range not yet handed to the write-back, and its bytes.
    std::mutex m_flushMutex;
    std::condition_variable m_flushWork;
    uint64_t m_unflushedFrom = UINT64_MAX;
    uint64_t m_unflushedTo = 0;
    uint64_t m_unflushedBytes = 0;
    bool m_flushStop = false;
    bool m_flushInline = false; // no thread to be had: started on the caller's
    std::thread m_flusher;
};

} // namespace Blocks
