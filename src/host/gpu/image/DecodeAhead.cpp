/*
 * Decodes a batch of image files on worker threads before they are asked for. Starting a batch
 * copies the files into a job list, from which the workers claim jobs in order; a later take finds
 * its job by address and content, waits until it is done and moves the image out. One mutex guards
 * claiming, results and taking. Starting and dropping change the list outside that mutex, after
 * joining the workers, so neither may overlap a take or the other.
 */
#include "host/gpu/image/DecodeAhead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace gpu {

namespace {

constexpr unsigned kMostWorkers = 4;

// The bytes a PNG file's decoding reads (through its IEND chunk); all of
// them for anything else.
size_t FileLength(const FileBytes& file) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size < 8 || std::memcmp(file.data, kSignature, 8) != 0) return file.size;
    // A chunk is 12 bytes plus its data: length, type, data and checksum. An IEND without data
    // thus ends 12 bytes after it starts. A chunk reaching past the end stops the walk and the
    // whole size is used.
    for (size_t at = 8; file.size - at >= 12;) {
        const uint8_t* chunk = file.data + at;
        const size_t length = size_t(chunk[0]) << 24 | size_t(chunk[1]) << 16 | size_t(chunk[2]) << 8 | chunk[3];
        if (length > file.size - at - 12) break;
        at += 12 + length;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return at;
    }
    return file.size;
}

struct Job {
    const void* at;
    std::vector<uint8_t> bytes;  // the workers' own copy: the caller's may go first
    DecodedImage image;
    bool done = false, decoded = false, taken = false;
};

class Decoder {
public:
    ~Decoder() { Drop(); }

    void Start(const std::vector<FileBytes>& files) {
        // The previous batch must be finished first, as its workers hold pointers into the list
        // resized below.
        Drop();
        if (files.empty()) return;
        jobs_.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            jobs_[i].at = files[i].data;
            jobs_[i].bytes.assign(files[i].data, files[i].data + FileLength(files[i]));
        }
        next_ = 0;
        // The core count may be reported as 0, which the clamp turns into 1. Two files on eight
        // cores get two workers.
        const unsigned workers = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostWorkers);
        for (size_t i = 0; i < std::min<size_t>(workers, files.size()); ++i) workers_.emplace_back([this] { Work(); });
    }

    // Hands out each job once. False means no job matches or its decoding failed; a failed job is
    // used up as well.
    bool Take(const void* data, size_t size, DecodedImage* image) {
        std::unique_lock lock(mutex_);
        for (Job& job : jobs_) {
            // The same place holding the same file: it was not changed or
            // replaced since.
            if (job.taken || job.at != data || job.bytes.size() > size ||
                std::memcmp(job.bytes.data(), data, job.bytes.size()) != 0)
                continue;
            // Waiting releases the mutex so that workers can report. A job not yet begun is waited
            // for too.
            finished_.wait(lock, [&] { return job.done; });
            job.taken = true;
            std::vector<uint8_t>().swap(job.bytes);
            if (!job.decoded) return false;
            *image = std::move(job.image);
            job.image = DecodedImage{};
            return true;
        }
        return false;
    }

    // Joining lets the workers run through all remaining jobs, so this can take as long as the
    // rest of the batch.
    void Drop() {
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        jobs_.clear();
    }

private:
    // Takes the next file not begun, decodes it outside the lock, and
    // reports it done; until none is left.
    void Work() {
        for (;;) {
            Job* job = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (next_ >= jobs_.size()) return;
                // Each index goes to one worker, so the job's bytes can be read without the lock.
                job = &jobs_[next_++];
            }
            DecodedImage image;
            std::string error;
            const bool decoded = DecodeImageFile(job->bytes.data(), job->bytes.size(), false, &image, &error);
            {
                std::lock_guard lock(mutex_);
                job->image = std::move(image);
                job->decoded = decoded;
                job->done = true;
            }
            // Wakes all waiters, as each may be waiting for a different job and checks its own.
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<Job> jobs_;  // not resized while workers run
    size_t next_ = 0;
    std::vector<std::thread> workers_;
};

Decoder& TheDecoder() {
    static Decoder decoder;
    return decoder;
}

}  // namespace

void DecodeAhead_Start(const std::vector<FileBytes>& files) { TheDecoder().Start(files); }

bool DecodeAhead_Take(const void* data, size_t size, DecodedImage* image) {
    return TheDecoder().Take(data, size, image);
}

void DecodeAhead_Drop() { TheDecoder().Drop(); }

}  // namespace gpu
