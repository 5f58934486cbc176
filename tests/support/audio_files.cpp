/*
 * Writes WAV fixtures through libsndfile and measures captured PCM: unsigned 8-bit bytes become
 * signed doubles, the strongest frequency comes from a Hann window followed by one Goertzel pass
 * per DFT bin, and rms gives the spread about the mean. Both writers open the file, write every
 * frame in one call, close it and only then compare the count written, so a short write never
 * leaves the file open. The functions share no state.
 */
#include "tests/support/audio_files.h"

#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <stdexcept>

namespace test_support {

void writeSineWav(const std::filesystem::path& path, double hertz, int rate, int channels,
                  double seconds, double amplitude) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // The frame count is truncated: 1.5 s at 11025 Hz is 16537.5, which gives 16537 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    // Frames are interleaved, so channel c of frame i sits at i * channels + c.
    std::vector<double> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        // libsndfile's default normalisation maps doubles in -1..1 to full 16-bit scale, so
        // `amplitude` is a fraction of full scale.
        double v = amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = v;
    }
    const auto written = sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
    // Closes before the count check, so the handle is released even when the write comes up short.
    sf_close(file);
    if (written != static_cast<sf_count_t>(frames)) throw std::runtime_error("short write to " + path.string());
}

void writeMono16Wav(const std::filesystem::path& path, int rate, const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(samples.size());
    const auto written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write to " + path.string());
}

std::vector<double> fromUnsigned8(const char* data, std::size_t count) {
    std::vector<double> out(count);
    // The cast through uint8_t is needed because char may be signed: byte 0xFF would otherwise
    // read as -1. Here it becomes 255 - 128 = 127, and byte 0x00 becomes -128.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<double>(static_cast<std::uint8_t>(data[i])) - 128.0;
    return out;
}

std::vector<double> fromUnsigned8(const std::vector<std::uint8_t>& bytes) {
    return fromUnsigned8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

double dominantFrequency(const std::vector<double>& samples, double rate, std::size_t maxSamples) {
    const std::size_t n = std::min(samples.size(), maxSamples);
    // Below 16 samples the result is 0. This also keeps n - 1 in the window formula from reaching
    // zero.
    if (n < 16) return 0;
    // The mean is removed first so a DC offset cannot leak through the window into the low bins
    // and win.
    double mean = 0;
    for (std::size_t i = 0; i < n; ++i) mean += samples[i];
    mean /= static_cast<double>(n);
    std::vector<double> x(n);
    // Hann window: 0 at both ends and 1 in the middle, which cuts leakage from the cut edges.
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (samples[i] - mean) * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (n - 1)));

    std::vector<double> magnitude(n / 2 + 1, 0.0);
    // Only bins 1..n/2 are evaluated. Bin 0 stays 0, so DC can never be chosen.
    for (std::size_t k = 1; k <= n / 2; ++k) {
        // Goertzel: one bin at a time, no table needed.
        const double w = 2 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
        double s1 = 0, s2 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s0 = x[i] + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // s1² + s2² - w·s1·s2 is the squared magnitude of bin k. The max with 0 keeps rounding
        // from passing a small negative value to sqrt.
        magnitude[k] = std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - w * s1 * s2));
    }
    std::size_t best = 1;
    for (std::size_t k = 2; k <= n / 2; ++k)
        if (magnitude[k] > magnitude[best]) best = k;
    double offset = 0;
    // Parabolic interpolation needs both neighbours of the peak. Bin 0 holds no real magnitude, so
    // best == 1 is skipped, and so is the top bin.
    if (best > 1 && best < n / 2) {
        const double a = magnitude[best - 1], b = magnitude[best], c = magnitude[best + 1];
        const double d = a - 2 * b + c;
        // For neighbours a=2, peak b=4, c=3: d = -3 and offset = 0.5·(-1)/(-3) ≈ 0.17, which moves
        // toward the larger neighbour. A true peak keeps the offset within ±0.5.
        if (d != 0) offset = 0.5 * (a - c) / d;
    }
    // Bin k is k·rate/n Hz: with n=4096 at 11025 Hz, bin 163 is about 438.7 Hz.
    return (static_cast<double>(best) + offset) * rate / static_cast<double>(n);
}

double rms(const std::vector<double>& samples) {
    // An empty input returns 0 instead of dividing by zero.
    if (samples.empty()) return 0;
    double mean = 0;
    for (double s : samples) mean += s;
    mean /= static_cast<double>(samples.size());
    double sum = 0;
    for (double s : samples) sum += (s - mean) * (s - mean);
    // Divides by the count, not count - 1: the population RMS about the mean.
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace test_support
