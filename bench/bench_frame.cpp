// One frame of the colour field next to the memory floor for the same bytes.
#include "qtzorvel.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Gives the benchmark a field of a chosen size without showing a window.
class BenchZorvel : public QtZorvel
{
public:
    BenchZorvel(int w, int h)
        : QtZorvel(nullptr)
    {
        resize(w, h);
        *image = QImage(w, h, QImage::Format_RGB32);
        generateField();
    }
    void frame()
    {
        ++frameCounter;
        renderImage();
    }
    const QImage &frameImage() const { return *image; }
};

void BM_RenderImage(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    BenchZorvel field(w, h);
    for (auto _ : state) {
        field.frame();
        benchmark::DoNotOptimize(field.frameImage().constBits());
    }
    state.counters["ms/frame"] = benchmark::Counter(
        state.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/pixel"] = benchmark::Counter(
        double(state.iterations()) * w * h * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Reads 8 bytes and writes 4 bytes per pixel and does nothing else: the least
// any frame of this design can cost.
void BM_MemoryFloor(benchmark::State &state)
{
    const size_t pixels = size_t(state.range(0)) * size_t(state.range(1));
    std::vector<double> field(pixels, 0.25);
    std::vector<uint32_t> out(pixels);
    for (auto _ : state) {
        const double *in = field.data();
        uint32_t *o = out.data();
        for (size_t j = 0; j < pixels; ++j) {
            uint64_t bits;
            std::memcpy(&bits, in + j, sizeof bits);
            o[j] = uint32_t(bits >> 32);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ms/frame"] = benchmark::Counter(
        state.iterations() * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/pixel"] = benchmark::Counter(
        double(state.iterations()) * double(pixels) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RenderImage)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The widget needs an application object; no window is shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
