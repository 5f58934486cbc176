#pragma once
// The concert pitch: the frequency of A4 (MIDI note 69) every target follows,
// 400.0 to 480.0 Hz in steps of 0.1 Hz, 440.0 by default. Kept in tenths of
// a hertz, so stepping by 0.1 Hz never drifts and 440.0 is exactly 440.0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Diapasao {
public:
    static constexpr int kMinimoDecimos = 4000;
    static constexpr int kMaximoDecimos = 4800;
    static constexpr int kPadraoDecimos = 4400;

    constexpr Diapasao() = default;  // 440.0 Hz

    // `hertz` rounded to the nearest 0.1 Hz; nothing when that lies outside
    // 400.0..480.0 or `hertz` is not a number.
    static std::optional<Diapasao> deHertz(double hertz);
    // Text as the settings file holds it ("442.0", "415", blanks around it
    // already dropped): a plain decimal number, point as separator, read as
    // deHertz does. Anything else (empty, a comma, "inf", trailing text):
    // nothing.
    static std::optional<Diapasao> deTexto(std::string_view texto);

    double hertz() const { return decimos_ / 10.0; }
    int decimos() const { return decimos_; }
    bool padrao() const { return decimos_ == kPadraoDecimos; }
    // One decimal and a point: "442.0".
    std::string texto() const;
    // Moved by `decimos` tenths of a hertz, held inside 400.0..480.0.
    Diapasao somar(int decimos) const;

    // Target of MIDI note n (0..126) in Hz: diapasao * 2^((n - 69) / 12).
    // At 440.0 the tuning record's own relation (nota::frequencia), so that
    // nothing changes, bit for bit, at the default pitch.
    double frequencia(std::int32_t n) const;
    // How far this pitch lies from 440 Hz, in cents: 1200 log2(hertz / 440).
    double centsDe440() const;

    friend bool operator==(Diapasao a, Diapasao b) { return a.decimos_ == b.decimos_; }

private:
    explicit constexpr Diapasao(int decimos) : decimos_(decimos) {}
    int decimos_ = kPadraoDecimos;
};
