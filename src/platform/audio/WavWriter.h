// A mono 16-bit WAV file written as samples come; the header's sizes are set when it closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pb {

class WavWriter {
public:
    // Logs one line and writes nothing when the file cannot be made.
    WavWriter(const std::string& path, int sampleRate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open() const { return file_ != nullptr; }
    void write(std::span<const float> samples);

private:
    void writeHeader();

    std::FILE* file_ = nullptr;
    int sampleRate_;
    uint32_t frames_ = 0;
};

}  // namespace pb
