// One frame of the colour field next to the memory floor for the same bytes, the upload
// of one frame into its texture, and the two together for one and two screens. The
// frames are drawn by the field animation that both surfaces ship (FieldAnimation),
// without a widget. Runs under an X server (Xvfb
// with llvmpipe).
#include "bandrunner.h"
#include "fieldanimation.h"
#include "fieldkernel.h"
#include "frametexture.h"
#include "heightfield.h"
#include "qtcolorramp.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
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
    // The height field, built in these bands as a surface builds it.
    void build(int w, int h, double s, double u, QVector<QVector<double>> *field)
    {
        buildHeightField(runner, count, w, h, s, u, field);
    }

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

FieldKernel::RowPath pathOf(const benchmark::State &state, int arg)
{
    return FieldKernel::RowPath(state.range(arg));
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
    state.SetLabel(FieldKernel::pathName(FieldKernel::chosenPath()));
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// The same frame's rows on one path of the row renderer, forced, in the same bands: what
// each instruction set gains against the others on this CPU.
void BM_RenderPath(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const FieldKernel::RowPath path = pathOf(state, 3);
    if (!FieldKernel::runs(path)) {
        state.SkipWithError((std::string("this CPU has no ") + FieldKernel::pathName(path)).c_str());
        return;
    }
    const double s = FieldKernel::scaleFor(h, 4);
    Bands bands(threadsOf(state));
    QVector<QVector<double>> heights;
    bands.build(w, h, s, FieldKernel::scaleFor(w, 7), &heights);
    const QVector<QRgb> table = QtColorRamp::fieldRamp().entries();
    QImage image(w, h, QImage::Format_RGB32);
    uchar *pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    int frame = 0;
    const auto draw = [&] {
        const int phase = FieldKernel::slowedPhase(FieldKernel::waveStep(w), ++frame, 1);
        bands.run(h, [&](int first, int end) {
            for (int i = first; i < end; ++i)
                FieldKernel::renderRowOn(path, heights[i].constData(),
                                         reinterpret_cast<QRgb *>(pixels + i * stride), w,
                                         FieldKernel::rowOffset(i, phase, s), table.constData());
        });
    };
    // Once untimed: a 4K repetition may be a single frame, which would otherwise pay
    // for the image's first touch (page faults) as well.
    draw();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        draw();
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetLabel(FieldKernel::pathName(path));
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// A 1080p frame's worth of pixels with nothing from memory: one row's heights and
// pixels, drawn 1080 times, stay in the caches. The core's own work per frame on a
// path, which no frame from memory can undercut.
void BM_RenderRowInCache(benchmark::State &state)
{
    const int w = int(state.range(0));
    const FieldKernel::RowPath path = pathOf(state, 1);
    if (!FieldKernel::runs(path)) {
        state.SkipWithError((std::string("this CPU has no ") + FieldKernel::pathName(path)).c_str());
        return;
    }
    QVector<QVector<double>> heights;
    Bands(1).build(w, 1, 1.0, FieldKernel::scaleFor(w, 7), &heights);
    const QVector<QRgb> table = QtColorRamp::fieldRamp().entries();
    QImage row(w, 1, QImage::Format_RGB32);
    auto *out = reinterpret_cast<QRgb *>(row.bits());
    constexpr int rows = 1080;
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i)
            FieldKernel::renderRowOn(path, heights[0].constData(), out, w,
                                     FieldKernel::rowOffset(i, 0, 40.0), table.constData());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetLabel(FieldKernel::pathName(path));
    perPixel(state, double(w) * rows);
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

// The bytes of one pixel in the floor: half of its height, the half vpmovqd keeps.
inline uint32_t narrowed(const double *in)
{
    uint64_t bits;
    std::memcpy(&bits, in, sizeof bits);
    return uint32_t(bits);
}

// The floor's pixels before `out` reaches a 64-byte line, one at a time; how many.
size_t headToLine(const double *in, uint32_t *out, size_t count)
{
    size_t j = 0;
    for (; j < count && (uintptr_t(out + j) & 63) != 0; ++j)
        out[j] = narrowed(in + j);
    return j;
}

// The stream stores are weakly ordered: fenced, then the pixels past the last whole line.
void tailFrom(size_t j, const double *in, uint32_t *out, size_t count)
{
    _mm_sfence();
    for (; j < count; ++j)
        out[j] = narrowed(in + j);
}

// The fastest moves of a frame's bytes, one per instruction set: the 8-byte heights read
// with loads as wide as the set has (aligned, at the sizes timed here), narrowed to 4 bytes in pixel order, and
// written with non-temporal stores, a whole 64-byte line per step. Software prefetching
// was no faster on the AMD Zen 2 measured; ordinary stores were slower, since they read
// each line first.
void copyHeightsSse2(const double *in, uint32_t *out, size_t count)
{
    size_t j = headToLine(in, out, count);
    for (; j + 16 <= count; j += 16) {
        for (int k = 0; k < 16; k += 4) {
            const __m128 a = _mm_castpd_ps(_mm_load_pd(in + j + k));
            const __m128 b = _mm_castpd_ps(_mm_load_pd(in + j + k + 2));
            _mm_stream_si128(reinterpret_cast<__m128i *>(out + j + k),
                             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
        }
    }
    tailFrom(j, in, out, count);
}

__attribute__((target("avx2"))) void copyHeightsAvx2(const double *in, uint32_t *out,
                                                     size_t count)
{
    size_t j = headToLine(in, out, count);
    for (; j + 16 <= count; j += 16) {
        for (int k = 0; k < 16; k += 8) {
            const __m256 a = _mm256_castpd_ps(_mm256_loadu_pd(in + j + k));
            const __m256 b = _mm256_castpd_ps(_mm256_loadu_pd(in + j + k + 4));
            // The shuffle works within 128-bit lanes; the permute puts them in order.
            const __m256d lanes = _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm256_stream_si256(reinterpret_cast<__m256i *>(out + j + k),
                                _mm256_castpd_si256(_mm256_permute4x64_pd(lanes, 0xd8)));
        }
    }
    tailFrom(j, in, out, count);
}

// GCC 12 reports its own AVX-512 intrinsics' "undefined" registers (GCC bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f"))) void copyHeightsAvx512(const double *in, uint32_t *out,
                                                         size_t count)
{
    size_t j = headToLine(in, out, count);
    for (; j + 16 <= count; j += 16) {
        for (int k = 0; k < 16; k += 8)
            _mm256_stream_si256(reinterpret_cast<__m256i *>(out + j + k),
                                _mm512_cvtepi64_epi32(_mm512_loadu_si512(in + j + k)));
    }
    tailFrom(j, in, out, count);
}
#pragma GCC diagnostic pop

using Copy = void (*)(const double *, uint32_t *, size_t);

Copy copyOn(FieldKernel::RowPath path)
{
    switch (path) {
    case FieldKernel::RowPath::Avx512:
        return copyHeightsAvx512;
    case FieldKernel::RowPath::Avx2:
        return copyHeightsAvx2;
    default:
        return copyHeightsSse2;
    }
}

// The height field of a start or a resize, in the widget's bands: as the program
// builds it (its radial sines shared across the diagonal), and beside it row by row,
// one sine a pixel (the last argument 0). Memory already written: the sines alone.
void BM_HeightField(benchmark::State &state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const bool shared = state.range(3) != 0;
    BandRunner runner;
    QVector<QVector<double>> field(h);
    const double s = FieldKernel::scaleFor(h, 4), u = FieldKernel::scaleFor(w, 7);
    const auto build = [&] {
        if (shared) {
            buildHeightField(runner, threadsOf(state), w, h, s, u, &field);
        } else {
            runner.run(threadsOf(state), h, [&](int first, int end) {
                FieldKernel::generateHeightRows(field.data(), w, first, end, s, u);
            });
        }
    };
    build(); // untimed: the rows' first writes (page faults) are a start's, not the sines'
    for (auto _ : state) {
        build();
        benchmark::ClobberMemory();
    }
    state.SetLabel(shared ? "shared" : "row by row");
    state.counters["threads"] = threadsOf(state);
    perPixel(state, double(w) * h);
}

// Reads the 8-byte height and writes the 4-byte pixel of every pixel and does nothing
// else, as fast as this CPU moves those bytes with the instruction set given: the
// fastest of these is the least any frame of this design can cost. The same bands and
// kept threads as the frame.
void BM_MemoryFloor(benchmark::State &state)
{
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    const FieldKernel::RowPath path = pathOf(state, 3);
    if (!FieldKernel::runs(path)) {
        state.SkipWithError((std::string("this CPU has no ") + FieldKernel::pathName(path)).c_str());
        return;
    }
    const Copy copyHeights = copyOn(path);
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
    state.SetLabel(FieldKernel::pathName(path));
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

// Each size and thread count, built row by row (0) and as the program builds it (1).
void sizesThreadsAndBuilders(benchmark::internal::Benchmark *b)
{
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int threads : {1, 0})
            for (int shared : {0, 1})
                b->Args({size.first, size.second, threads, shared});
}

// Every path from `first` on (the plain loop, SSE2, AVX2, AVX-512) at each size and
// thread count.
template<FieldKernel::RowPath first> void sizesThreadsAndPaths(benchmark::internal::Benchmark *b)
{
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int threads : {1, 0})
            for (int path = int(first); path <= int(FieldKernel::RowPath::Avx512); ++path)
                b->Args({size.first, size.second, threads, path});
}

// The console's report, then each frame against the fastest floor of its size and thread
// count, with the instruction sets that made them: the ratios on this machine. Medians
// where the runs are repeated.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            Time &t = times[run.run_name.function_name + "/" + run.run_name.args];
            if (median || !t.median)
                t = {run.GetAdjustedRealTime(), median, run.report_label};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        out << "\nFrame / memory floor on this CPU; the frame takes the "
            << FieldKernel::pathName(FieldKernel::chosenPath()) << " path\n";
        char line[160];
        for (const char *size : {"1920/1080", "3840/2160"}) {
            for (const char *threads : {"1", "0"}) {
                const std::string key = std::string(size) + "/" + threads;
                const Time *floor = nullptr;
                for (int path = 1; path <= 3; ++path) {
                    const auto it = times.find("BM_MemoryFloor/" + key + "/" + std::to_string(path));
                    if (it != times.end() && (!floor || it->second.ms < floor->ms))
                        floor = &it->second;
                }
                if (!floor)
                    continue;
                std::snprintf(line, sizeof line, "%s, %s thread%s: floor %.3f ms (%s)", size,
                              *threads == '1' ? "1" : "all", *threads == '1' ? "" : "s",
                              floor->ms, floor->label.c_str());
                out << line;
                const auto frame = times.find("BM_RenderImage/" + key);
                if (frame != times.end()) {
                    std::snprintf(line, sizeof line, "; frame %.3f ms, %.2fx", frame->second.ms,
                                  frame->second.ms / floor->ms);
                    out << line;
                }
                for (int path = 0; path <= 3; ++path) {
                    const auto it = times.find("BM_RenderPath/" + key + "/" + std::to_string(path));
                    if (it != times.end()) {
                        std::snprintf(line, sizeof line, "; %s %.2fx", it->second.label.c_str(),
                                      it->second.ms / floor->ms);
                        out << line;
                    }
                }
                out << "\n";
            }
        }
    }

private:
    struct Time
    {
        double ms = 0.0;
        bool median = false;
        std::string label;
    };
    std::map<std::string, Time> times;
};

void sizesAndScreens(benchmark::internal::Benchmark *b)
{
    for (auto size : {std::pair<int, int>(1920, 1080), std::pair<int, int>(3840, 2160)})
        for (int screens : {1, 2})
            b->Args({size.first, size.second, screens});
}

} // namespace

BENCHMARK(BM_RenderImage)->Apply(sizesAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPath)->Apply(sizesThreadsAndPaths<FieldKernel::RowPath::Plain>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderRowInCache)->ArgsProduct({{1920}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryFloor)->Apply(sizesThreadsAndPaths<FieldKernel::RowPath::Sse2>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightField)->Apply(sizesThreadsAndBuilders)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameAndUpload)->Apply(sizesAndScreens)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("row_path", FieldKernel::pathName(FieldKernel::chosenPath()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
