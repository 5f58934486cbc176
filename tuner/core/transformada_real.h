#pragma once
// TransformadaReal: FFTW's forward transform of n real samples, planned once
// for its size; owns the plan and the aligned buffer it runs on. In place:
// planned so, FFTW picks a far quicker algorithm without measuring first.

struct fftw_plan_s;

class TransformadaReal {
public:
    // n >= 2, even. Planning is FFTW_ESTIMATE: quick, and the buffer is not touched.
    explicit TransformadaReal(int n);
    ~TransformadaReal();
    TransformadaReal(const TransformadaReal&) = delete;
    TransformadaReal& operator=(const TransformadaReal&) = delete;

    int tamanho() const { return n_; }
    // The n input samples, to be filled before each executar(), which
    // replaces them with the result.
    double* entrada() { return dados_; }
    // X[k] = sum over j of entrada[j] * e^(-2 pi i j k / n), for k = 0..n/2.
    void executar();
    // |X[k]|^2 of the last executar(), 0 <= k <= n/2.
    double potencia(int k) const {
        const double re = dados_[2 * k], im = dados_[2 * k + 1];
        return re * re + im * im;
    }

private:
    int n_;
    double* dados_;  // n samples in; n/2 + 1 complex values out, real and imaginary parts interleaved
    fftw_plan_s* plano_;
};
