// One frame of the colour field next to the memory floor for the same bytes, the upload
// of one frame into its texture, and the two together for one and two screens. The
// frames are drawn by the field animation that both surfaces ship (FieldAnimation),
// without a widget. Runs under an X server (Xvfb
// with llvmpipe).
#include "bandrunner.h"
#include "fieldanimation.h"
#include "fieldkernel.h"
#include "frametexture.h"
#include "qtcolorramp.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <memory>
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

// The widget's band runner with a fixed band count.
class Bands
{
public:
    explicit Bands(int count)
        : count(count)
    {
    }

    void run(int rows, const BandRunner::Job &job) { runner.run(count, rows, job); }

private:
    int count;
    BandRunner runner;
};

// One surface's field animation at a size, with its image, built as a surface
// builds it; the band count is the benchmark's.
class Field
{
public:
    Field(int w, int h, int threads)
        : image(w, h, QImage::Format_RGB32)
    {
        animation.setThreadCount(threads);
        animation.reshape(w, h);
    }

    void render()
    {
        animation.advance();
        animation.draw(image, image.width());
    }

    QImage image;

private:
    FieldAnimation animation;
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
    Field field(w, h, threadsOf(state));
    field.render();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        field.render();
        benchmark::DoNotOptimize(field.image.constBits());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

template<class T> std::unique_ptr<T[], FreeDeleter> aligned(size_t count, T value)
{
    std::unique_ptr<T[], FreeDeleter> p(static_cast<T *>(std::aligned_alloc(64, count * sizeof(T))));
    std::fill_n(p.get(), count, value);
    return p;
}

// The fastest move of a frame's bytes found for this machine: the 8-byte heights read
// with aligned 16-byte loads, the high half of each kept (a shuffle, in pixel order),
// and the 4-byte results written with non-temporal 16-byte stores, a whole 64-byte
// line per step. 256-bit loads and stores and software prefetching were no faster on
// the AMD Zen measured; ordinary stores were slower, since they read each line first.
void copyHeights(const double *in, uint32_t *out, size_t count)
{
    size_t j = 0;
    for (; j < count && (uintptr_t(out + j) & 63) != 0; ++j) {
        uint64_t bits;
        std::memcpy(&bits, in + j, sizeof bits);
        out[j] = uint32_t(bits >> 32);
    }
    for (; j + 16 <= count; j += 16) {
        for (int k = 0; k < 16; k += 4) {
            const __m128 a = _mm_castpd_ps(_mm_load_pd(in + j + k));
            const __m128 b = _mm_castpd_ps(_mm_load_pd(in + j + k + 2));
            _mm_stream_si128(reinterpret_cast<__m128i *>(out + j + k),
                             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        }
    }
    _mm_sfence();
    for (; j < count; ++j) {
        uint64_t bits;
        std::memcpy(&bits, in + j, sizeof bits);
        out[j] = uint32_t(bits >> 32);
    }
}

// The height field of a start or a resize, in the widget's bands.
void BM_HeightField(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    Bands bands(threadsOf(state));
    QVector<QVector<double>> field(h);
    const double s = FieldKernel::scaleFor(h, 4), u = FieldKernel::scaleFor(w, 7);
    for (auto _ : state) {
        bands.run(h, [&](int first, int end) {
            FieldKernel::generateHeightRows(field.data(), w, first, end, s, u);
        });
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// Reads the 8-byte height and writes the 4-byte pixel of every pixel and does nothing
// else, as fast as this CPU moves those bytes: the least any frame of this design can
// cost. The same bands and kept threads as the frame.
void BM_MemoryFloor(benchmark::State &state)
{
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    Bands bands(threadsOf(state));
    const auto field = aligned<double>(w * h, 0.25);
    const auto out = aligned<uint32_t>(w * h, 0);
    const auto band = [&](int first, int end) {
        copyHeights(field.get() + size_t(first) * w, out.get() + size_t(first) * w,
                    size_t(end - first) * w);
    };
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        bands.run(int(h), band);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// A current context on an offscreen surface, for the benchmarks that upload.
class GLContext
{
public:
    bool make()
    {
        surface.create();
        return context.create() && context.makeCurrent(&surface);
    }
    ~GLContext() { context.doneCurrent(); }

    QOffscreenSurface surface;
    QOpenGLContext context;
};

// glTexSubImage2D of one frame, coming from DRAM, into the storage FrameTexture made,
// finished.
void BM_Upload(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    GLContext gl;
    if (!gl.make()) {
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
    perPixel(state, double(w) * h);
}

// The CPU's own work per tick for `screens` windows of one size, each computing its own
// frame on its own pool (the machine's threads) and uploading it: what one tick of the
// full-screen program costs besides drawing the quad. Frame and upload are timed as one,
// since how the frame is stored decides where the upload finds it.
void BM_FrameAndUpload(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int screens = int(state.range(2));
    GLContext gl;
    if (!gl.make()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    struct Window
    {
        Window(int w, int h)
            : field(w, h, QThread::idealThreadCount())
        {
        }
        Field field;
        FrameTexture texture;
    };
    std::vector<std::unique_ptr<Window>> windows;
    for (int k = 0; k < screens; ++k) {
        windows.push_back(std::make_unique<Window>(w, h));
        windows.back()->field.render();
        if (!windows.back()->texture.allocate(windows.back()->field.image)) {
            state.SkipWithError("texture refused");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        for (auto &window : windows) {
            window->field.render();
            window->texture.upload(window->field.image);
            glFinish();
        }
    }
    for (auto &window : windows)
        window->texture.destroy();
    state.counters["threads"] = QThread::idealThreadCount();
    perPixel(state, double(w) * h * screens);
}

void sizesAndThreads(benchmark::internal::Benchmark *b)
{
    // Thread count 0 stands for the machine's.
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int threads : {1, 0})
            b->Args({size.first, size.second, threads});
}

void sizesAndScreens(benchmark::internal::Benchmark *b)
{
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int screens : {1, 2})
            b->Args({size.first, size.second, screens});
}

} // namespace

BENCHMARK(BM_RenderImage)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightField)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameAndUpload)->Apply(sizesAndScreens)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
