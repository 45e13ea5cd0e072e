// Four-wide routines against the standard library, four values per iteration in
// both, and the matrix inverse.
#include "qvsdk/utils/simd_math.h"
#include "qvsdk/utils/vector_math.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The array has no 16-byte alignment guarantee, which is why the four-wide benchmarks load it with
// _mm_loadu_ps. All four values are positive, so the logarithm benchmarks stay inside that
// function's domain.
constexpr float inputs[4] = {0.3f, 1.7f, 2.9f, 5.1f};

// The routine is a template argument rather than a runtime pointer, so the compiler can inline it
// into the timed loop.
template <__m128 (*Routine)(__m128)>
void four_wide(benchmark::State& state)
{
    __m128 x = _mm_loadu_ps(inputs);
    for (auto _ : state) {
        // The barrier makes the compiler assume x may have changed; without it the call could be
        // folded or moved out of the loop.
        benchmark::DoNotOptimize(x);
        __m128 r = Routine(x);
        benchmark::DoNotOptimize(r);
    }
    // Four values per pass, the same count the scalar loops report, so the items-per-second
    // figures compare directly.
    state.SetItemsProcessed(state.iterations() * 4);
}

template <float (*Routine)(float)>
void scalar(benchmark::State& state)
{
    float x[4] = {inputs[0], inputs[1], inputs[2], inputs[3]};
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        float r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = Routine(x[k]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

void sincos_four_wide(benchmark::State& state)
{
    __m128 x = _mm_loadu_ps(inputs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        __m128 s, c;
        qvsdk::sincos4(x, s, c);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

void sincos_scalar(benchmark::State& state)
{
    float x[4] = {inputs[0], inputs[1], inputs[2], inputs[3]};
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        float s[4], c[4];
        for (int k = 0; k < 4; ++k) {
            s[k] = std::sin(x[k]);
            c[k] = std::cos(x[k]);
        }
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// std::sin and its siblings are overloaded; these wrappers give the template parameter one
// function with the exact float signature.
float std_sin(float x) { return std::sin(x); }
float std_cos(float x) { return std::cos(x); }
float std_exp(float x) { return std::exp(x); }
float std_log(float x) { return std::log(x); }

void matrix_inverse(benchmark::State& state)
{
    // The components are close to unit length: 0.01 + 0.04 + 0.09 + 0.859 is about 0.999.
    qvsdk::mat4 m = qvsdk::to_mat4(qvsdk::quat{0.1f, 0.2f, 0.3f, 0.927f});
    // Index 12 lies outside the upper 3x3 block, so the input is more than a bare rotation.
    m[12] = 4.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        qvsdk::mat4 r = qvsdk::inverse(m);
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

BENCHMARK(sincos_four_wide);
BENCHMARK(sincos_scalar);
BENCHMARK(four_wide<qvsdk::sin4>)->Name("sin4");
BENCHMARK(scalar<std_sin>)->Name("std_sin");
BENCHMARK(four_wide<qvsdk::cos4>)->Name("cos4");
BENCHMARK(scalar<std_cos>)->Name("std_cos");
BENCHMARK(four_wide<qvsdk::exp4>)->Name("exp4");
BENCHMARK(scalar<std_exp>)->Name("std_exp");
BENCHMARK(four_wide<qvsdk::log4>)->Name("log4");
BENCHMARK(scalar<std_log>)->Name("std_log");
BENCHMARK(matrix_inverse);
