/*
 * Holds one FFTW in-place real-to-complex plan and its buffer of n/2 + 1 complex values, freeing
 * both on destruction.
 */
#include "tuner/core/transformada_real.h"

#include <fftw3.h>

#include <new>

TransformadaReal::TransformadaReal(int n)
    : n_(n), dados_(fftw_alloc_real(2 * static_cast<std::size_t>(n / 2 + 1))), plano_(nullptr) {
    if (dados_) plano_ = fftw_plan_dft_r2c_1d(n, dados_, reinterpret_cast<fftw_complex*>(dados_), FFTW_ESTIMATE);
    // Failure frees the buffer and throws.
    if (!plano_) {
        fftw_free(dados_);
        throw std::bad_alloc();
    }
}

TransformadaReal::~TransformadaReal() {
    fftw_destroy_plan(plano_);
    fftw_free(dados_);
}

void TransformadaReal::executar() { fftw_execute(plano_); }
