/*
 * Streams float samples to disk as 16-bit mono PCM behind a 44-byte RIFF header. The constructor
 * writes the header with zero sizes to hold its place, write() appends samples and counts them,
 * and the destructor goes back and writes the header again with the final count.
 */
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <cmath>

#include "pb/core/Log.h"

namespace pb {

namespace {

// Low byte first whatever the host's byte order, as WAV requires: 0x1234 goes out as 34 12.
void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v));
    put16(f, static_cast<uint16_t>(v >> 16));
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate) : sampleRate_(sampleRate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        log::warn("audio: cannot write the mix to " + log::quote(path));
        return;
    }
    writeHeader();
}

WavWriter::~WavWriter() {
    if (!file_) return;
    std::fseek(file_, 0, SEEK_SET);
    writeHeader();
    std::fclose(file_);
}

void WavWriter::writeHeader() {
    // Two bytes per frame, so 100 frames give 200 here and 236 in the RIFF size, which leaves out
    // its own first 8 bytes.
    const uint32_t data = frames_ * 2;
    std::fwrite("RIFF", 1, 4, file_);
    put32(file_, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, file_);
    put32(file_, 16);
    put16(file_, 1);  // PCM
    put16(file_, 1);  // mono
    put32(file_, static_cast<uint32_t>(sampleRate_));
    put32(file_, static_cast<uint32_t>(sampleRate_) * 2);
    put16(file_, 2);
    put16(file_, 16);
    std::fwrite("data", 1, 4, file_);
    put32(file_, data);
}

void WavWriter::write(std::span<const float> samples) {
    if (!file_ || samples.empty()) return;
    unsigned char buffer[2048];
    size_t n = 0;
    for (float s : samples) {
        // Clamping before scaling keeps the value within 32767 either way, so the cast cannot
        // wrap.
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        buffer[n++] = static_cast<unsigned char>(v);
        buffer[n++] = static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8);
        if (n == sizeof buffer) {
            std::fwrite(buffer, 1, n, file_);
            n = 0;
        }
    }
    if (n) std::fwrite(buffer, 1, n, file_);
    frames_ += static_cast<uint32_t>(samples.size());
}

}  // namespace pb
