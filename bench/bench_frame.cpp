// One frame of the colour field next to the memory floor for the same bytes, and the
// upload of one frame into its texture. Runs under an X server (Xvfb with llvmpipe).
#include "frametexture.h"
#include "qtzorvel.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reading this much between iterations leaves none of a frame's data in any cache,
// so every benchmark here starts from DRAM as a real frame does after the upload and
// the screen update have been through.
constexpr size_t evictBytes = size_t(256) << 20;

void evictCaches()
{
    static std::vector<uint64_t> junk(evictBytes / sizeof(uint64_t), 1);
    uint64_t sum = 0;
    for (size_t k = 0; k < junk.size(); k += 8)
        sum += junk[k];
    benchmark::DoNotOptimize(sum);
}

// Gives the benchmark a field of a chosen size and thread count without a window.
class BenchZorvel : public QtZorvel
{
public:
    BenchZorvel(int w, int h, int threads)
        : QtZorvel(nullptr)
    {
        threadCount = threads;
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
    void field() { generateField(); }
};

// Pixels per second; the summary turns the times into ns per pixel and ratios.
void perPixel(benchmark::State &state, double pixels)
{
    state.counters["pixels"] = benchmark::Counter(double(state.iterations()) * pixels,
                                                  benchmark::Counter::kIsRate);
}

int threadsOf(const benchmark::State &state)
{
    return state.range(2) > 0 ? int(state.range(2)) : QThread::idealThreadCount();
}

void BM_RenderImage(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    BenchZorvel field(w, h, threadsOf(state));
    field.frame();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        field.frame();
        benchmark::DoNotOptimize(field.frameImage().constBits());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// The height field of a start or a resize, in the widget's bands.
void BM_HeightField(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    BenchZorvel field(w, h, threadsOf(state));
    for (auto _ : state)
        field.field();
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// Reads 8 bytes and writes 4 bytes per pixel and does nothing else: the least any
// frame of this design can cost. The same bands and threads as the frame.
void BM_MemoryFloor(benchmark::State &state)
{
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    const int threads = threadsOf(state);
    std::vector<double> field(w * h, 0.25);
    std::vector<uint32_t> out(w * h);
    auto band = [&](size_t first, size_t last) {
        const double *in = field.data();
        uint32_t *o = out.data();
        for (size_t j = first; j < last; ++j) {
            uint64_t bits;
            std::memcpy(&bits, in + j, sizeof bits);
            o[j] = uint32_t(bits >> 32);
        }
    };
    std::vector<std::unique_ptr<QThread>> workers(size_t(threads - 1));
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        const size_t n = w * h;
        // Threads are started inside the timing only when asked for; the frame's
        // pool keeps its threads, so this slightly favours the frame.
        for (int k = 0; k + 1 < threads; ++k) {
            workers[size_t(k)].reset(QThread::create(band, n * k / threads, n * (k + 1) / threads));
            workers[size_t(k)]->start();
        }
        band(n * (threads - 1) / threads, n);
        for (auto &t : workers)
            t->wait();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
    perPixel(state, double(w) * h);
}

// glTexSubImage2D of one frame, coming from DRAM, into the storage FrameTexture made,
// finished.
void BM_Upload(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xff336699);
    FrameTexture texture;
    if (!texture.allocate(image)) {
        state.SkipWithError("texture refused");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        texture.upload(image);
        glFinish();
    }
    state.SetLabel(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    texture.destroy();
    context.doneCurrent();
    perPixel(state, double(w) * h);
}

void sizesAndThreads(benchmark::internal::Benchmark *b)
{
    // Thread count 0 stands for the machine's.
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int threads : {1, 0})
            b->Args({size.first, size.second, threads});
}

} // namespace

BENCHMARK(BM_RenderImage)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightField)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
