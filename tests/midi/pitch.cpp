/*
 * Measures rendered sound. estimateFundamental finds the first lag where the normalised difference
 * between the signal and its shifted copy dips, then places the period between samples with a
 * parabola. refineFundamental scans a guess's windowed spectrum on a grid, then narrows the result
 * by golden-section search. peak, startOfSound and endOfSound scan for the loudest sample and for
 * the first and last samples above a level.
 */
#include "pitch.h"

#include <algorithm>
#include <cmath>

namespace midi_test {

double estimateFundamental(const std::vector<float>& x, double rate, double minHz, double maxHz) {
    // Lags are periods in samples: at 48000 Hz with 50 to 1000 Hz, minLag is 48 and maxLag is 961.
    const std::size_t minLag = static_cast<std::size_t>(rate / maxHz);
    const std::size_t maxLag = static_cast<std::size_t>(rate / minHz) + 1;
    // A minLag of at least 2 keeps best - 1 above lag 0, and 2 * maxLag samples leave each lag at
    // least maxLag - 1 comparisons.
    if (minLag < 2 || x.size() < 2 * maxLag) return 0;
    // For the largest lag, maxLag + 1, x[j + lag] reaches at most x[window - 1 + maxLag + 1],
    // which is the last sample.
    const std::size_t window = x.size() - maxLag - 1;

    // Sized so that cmnd[best + 1] exists when best is maxLag; lag 0 stays at 1.
    std::vector<double> cmnd(maxLag + 2, 1.0);
    double running = 0;
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double d = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const double diff = double(x[j]) - x[j + lag];
            d += diff * diff;
        }
        running += d;
        // Each difference is divided by the mean of the differences up to this lag, so values
        // start near 1 and periodic lags dip toward 0.
        cmnd[lag] = running > 0 ? d * lag / running : 1.0;
    }

    // The first dip under the threshold is the period; later dips are its
    // multiples.
    std::size_t best = 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        if (cmnd[lag] < 0.15) {
            while (lag + 1 <= maxLag && cmnd[lag + 1] < cmnd[lag]) ++lag;
            best = lag;
            break;
        }
    }
    if (best == 0) {
        // With no dip under 0.15, the lowest value in range is taken, and it is refused above 0.5
        // as not periodic.
        best = std::min_element(cmnd.begin() + minLag, cmnd.begin() + maxLag + 1) - cmnd.begin();
        if (cmnd[best] > 0.5) return 0;
    }
    const double a = cmnd[best - 1], b = cmnd[best], c = cmnd[best + 1];
    const double denom = a - 2 * b + c;
    // Vertex of the parabola through the three points: a = 0.3, b = 0.1 and c = 0.2 give denom 0.3
    // and shift 0.167, a period of best + 0.167 samples.
    const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
    return rate / (best + shift);
}

double refineFundamental(const std::vector<float>& x, double rate, double guessHz) {
    const std::size_t n = x.size();
    if (n < 2) return 0;
    std::vector<double> w(n);
    // Hann window, zero at both ends; dividing by n - 1 is why fewer than 2 samples return 0
    // earlier.
    for (std::size_t i = 0; i < n; ++i) w[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
    auto level = [&](double hz) {
        // Squared magnitude of the DFT at any frequency, not only at bin centres.
        const double omega = 2 * M_PI * hz / rate;
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            re += w[i] * std::cos(omega * double(i));
            im -= w[i] * std::sin(omega * double(i));
        }
        return re * re + im * im;
    };
    // The strongest of a coarse grid, then a golden-section search around it.
    const double lo = guessHz * 0.98, hi = guessHz * 1.02;
    // A guess of 440 Hz spans 17.6 Hz, giving steps of 0.044 Hz.
    const int steps = 400;
    double best = lo;
    double bestLevel = -1;
    for (int k = 0; k <= steps; ++k) {
        const double hz = lo + (hi - lo) * k / steps;
        const double l = level(hz);
        if (l > bestLevel) {
            bestLevel = l;
            best = hz;
        }
    }
    const double g = (std::sqrt(5.0) - 1) / 2;
    // The bracket reaches one grid step on either side of the best grid point.
    double a = best - (hi - lo) / steps, b = best + (hi - lo) / steps;
    double c = b - g * (b - a), d = a + g * (b - a);
    double lc = level(c), ld = level(d);
    for (int k = 0; k < 60; ++k) {
        // Keeps the louder side, since this search maximises; after 60 rounds the bracket is
        // 0.618^60 of its start, about 3e-13.
        if (lc > ld) {
            b = d;
            d = c;
            ld = lc;
            c = b - g * (b - a);
            lc = level(c);
        } else {
            a = c;
            c = d;
            lc = ld;
            d = a + g * (b - a);
            ld = level(d);
        }
    }
    return (a + b) / 2;
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    // Clamped so that the default `to` means the end; a `from` at or past `to` gives 0.
    to = std::min(to, x.size());
    double p = 0;
    for (std::size_t i = from; i < to; ++i) p = std::max(p, double(std::fabs(x[i])));
    return p;
}

std::size_t endOfSound(const std::vector<float>& x, float level) {
    // Scans backwards and returns i rather than i - 1, which is one past the loud sample.
    for (std::size_t i = x.size(); i > 0; --i)
        if (std::fabs(x[i - 1]) > level) return i;
    return 0;
}

std::size_t startOfSound(const std::vector<float>& x, float level) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > level) return i;
    return x.size();
}

}  // namespace midi_test
