#include "tools/track/file_tracker.h"

#include "audio/captura_afinador.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "platform/clock/manual_clock.h"
#include "platform/core/exceptions.h"
#include "platform/core/notice_window.h"
#include "platform/wavein/wavein.h"
#include "tuner/core/espectro.h"
#include "tuner/core/medidor_afinacao.h"
#include "tuner/core/medidor_diapasao.h"
#include "tuner/core/medidor_preciso.h"
#include "tunings/afinacao.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRate = captura_afinador::kTaxaAmostragem;
constexpr int kBlockFrames = captura_afinador::kTamanhoBuffer;
constexpr int kTicksPerSecond = 20;
constexpr double kMedianSeconds = 2.0;  // the summary's median covers the recording's last 2 s

void deliverPosted() {
    for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
}

// Runs the ticks in audio time. The recorder hands every frame to OnFresh as
// soon as the device reports it (in 10 ms chunks from the file), before a
// block's listeners hear of the block: the ticks due up to a chunk's end run
// before the chunk enters the precise reading, so a tick reads the samples
// of the chunks that ended strictly before it, as the window's tick reads
// what capture delivered before it; and, sitting in a recorder listener slot
// notified before the analyser's, a block's ticks have all run before the
// spectrum takes that block.
class TickDriver : public platform::Component {
public:
    TickDriver(MedidorAfinacao& medidor, PainelPonteiroMemoria& painel, MedidorPreciso& preciso,
               platform::clock::ManualClock& clock, double inicioDia,
               const std::function<void(const TrackTick&)>& onTick)
        : medidor_(medidor), painel_(painel), preciso_(preciso), clock_(clock), inicioDia_(inicioDia),
          onTick_(onTick) {}

    void onFresh(const int* values, int count) {
        const long long end = freshFrames_ + count;
        // Ticks at or before this chunk's end have not heard it.
        while (nextTick_ * kRate <= end * kTicksPerSecond) tick();
        preciso_.acrescentar(values, count);
        freshFrames_ = end;
    }
    void onRecorder(platform::Component* sender, TAudioEvent event) {
        if (event != aeData) return;
        auto* recorder = static_cast<TRecorder*>(sender);
        if (analysed_ != blocks_) outOfOrder_ = true;
        ++blocks_;
        frames_ += recorder->BlockFrames();
        // Every frame of the block went to OnFresh first, with its ticks.
        if (freshFrames_ != frames_) outOfOrder_ = true;
    }
    void onSpectrum(platform::Component*, TAudioEvent event) {
        if (event == aeData) ++analysed_;
    }
    // Ticks after the last block, through the first one past the end.
    void finish() {
        while ((nextTick_ - 1) * kRate <= frames_ * kTicksPerSecond) tick();
    }

    // The frequency of the precise reading in force for the tick under way.
    std::optional<double> precisaEmVigor() const {
        const std::optional<LeituraPrecisa>& leitura = preciso_.leitura();
        return leitura ? std::optional<double>(leitura->hertz) : std::nullopt;
    }

    // The string's MIDI note (auto) or the note (chromatic) now aimed at.
    void escolher(int nota) { escolha_ = nota; }

    // True when the analyser or the precise reading was told of samples
    // before the ticks due ahead of them.
    bool outOfOrder() const { return outOfOrder_; }

    TrackResult result() const {
        TrackResult r = result_;
        r.finalNeedle = painel_.angulo;
        r.frames = frames_;
        const double from = double(frames_) / kRate - kMedianSeconds;
        r.leituraMediana = medianOfLast(readings_, from);
        for (const auto& corda : stringReadings_) r.medianasCordas.push_back(medianOfLast(corda, from));
        return r;
    }

private:
    void tick() {
        TrackTick t;
        t.seconds = double(nextTick_) / kTicksPerSecond;
        clock_.set(inicioDia_ + platform::clock::daysFromSeconds(t.seconds));
        // Taken before the tick so the needle reads the one this line prints.
        preciso_.atualizar();
        const MedidorAfinacao::Leitura leitura = medidor_.timerTimer();
        t.peak = leitura.pico;
        t.desired = leitura.desejado;
        t.needle = painel_.angulo;
        t.centred = medidor_.centrado();
        t.tuned = painel_.afinadaVisivel;
        t.leitura = preciso_.leitura();
        t.escolha = escolha_;
        if (t.leitura) readings_.push_back({t.seconds, *t.leitura});
        t.cordas = preciso_.leiturasCordas();
        stringReadings_.resize(std::max(stringReadings_.size(), t.cordas.size()));
        for (std::size_t k = 0; k < t.cordas.size(); ++k)
            if (t.cordas[k]) stringReadings_[k].push_back({t.seconds, *t.cordas[k]});
        if (t.tuned && !result_.tunedAt) result_.tunedAt = t.seconds;
        ++result_.ticks;
        ++nextTick_;
        if (onTick_) onTick_(t);
    }

    // The median (by frequency) of the readings of ticks at or after `from` s.
    using Readings = std::vector<std::pair<double, LeituraPrecisa>>;  // tick time, reading
    static std::optional<LeituraPrecisa> medianOfLast(const Readings& readings, double from) {
        std::vector<LeituraPrecisa> last;
        for (const auto& [seconds, leitura] : readings)
            if (seconds >= from) last.push_back(leitura);
        if (last.empty()) return std::nullopt;
        std::sort(last.begin(), last.end(), [](const auto& a, const auto& b) { return a.hertz < b.hertz; });
        const std::size_t half = last.size() / 2;
        if (last.size() % 2) return last[half];
        return LeituraPrecisa{(last[half - 1].hertz + last[half].hertz) / 2,
                              (last[half - 1].cents + last[half].cents) / 2};
    }

    MedidorAfinacao& medidor_;
    PainelPonteiroMemoria& painel_;
    MedidorPreciso& preciso_;
    platform::clock::ManualClock& clock_;
    double inicioDia_;
    const std::function<void(const TrackTick&)>& onTick_;
    long long nextTick_ = 1;
    long long frames_ = 0;       // of the blocks reported
    long long freshFrames_ = 0;  // handed to the precise reading
    long blocks_ = 0;
    long analysed_ = 0;
    bool outOfOrder_ = false;
    TrackResult result_;
    std::optional<int> escolha_;
    Readings readings_;
    std::vector<Readings> stringReadings_;  // all strings: per string
};

// The file as the default input device for as long as this lives: played
// once, unpaced.
class FileInput {
public:
    explicit FileInput(const std::filesystem::path& file) {
        std::error_code error;
        if (!std::filesystem::exists(file, error)) throw TrackFileError(file.string() + ": no such file");
        if (!std::filesystem::is_regular_file(file, error))
            throw TrackFileError(file.string() + ": not a readable sound file");
        namespace wi = platform::wavein;
        wi::setDefaultInputFile(file);
        wi::setFilePacing(false);
        wi::setFileLooping(false);
    }
    ~FileInput() { platform::wavein::setDefaultInputFile({}); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
};

// Starts `recorder` on the file and runs the event loop until every block,
// the last short one too, has been reported to its listeners.
void playToEnd(TRecorder& recorder, const std::filesystem::path& file) {
    namespace wi = platform::wavein;
    QEventLoop loop;
    // The device reports the end after the data report of every full block.
    platform::NoticeWindow endOfFile([&](unsigned, std::uintptr_t, std::intptr_t) { loop.quit(); });
    try {
        recorder.Start();
    } catch (const EInOutError&) {
        throw TrackFileError(file.string() + ": not a readable sound file");
    }
    const wi::HWAVEIN handle = recorder.Handle();
    if (wi::waveInNotifySourceEnd(handle, &endOfFile) != wi::MMSYSERR_NOERROR)
        throw std::logic_error("the file device does not report its end");
    loop.exec();
    // The block begun last comes back with what it holds, before the
    // recorder's close would drop its report.
    wi::waveInStop(handle);
    deliverPosted();
}

}  // namespace

TrackResult trackFile(const std::filesystem::path& file, const TrackOptions& options,
                      const std::function<void(const TrackTick&)>& onTick) {
    const bool cordas = options.modo == ModoAfinacao::automatico || options.modo == ModoAfinacao::todas;
    const std::vector<int> notas = cordas ? options.notas : std::vector<int>{options.note};
    if (notas.empty()) throw std::invalid_argument("a tuning without strings");
    for (const int nota : notas)
        if (nota < 0 || nota > 126) throw std::invalid_argument("note " + std::to_string(nota) + " is outside 0 to 126");
    const FileInput input(file);
    const std::vector<double> desvios = cordas ? options.desvios : std::vector<double>{options.cents};
    const Afinacao afinacao = Afinacao::criar("", "", std::vector<std::int32_t>(notas.begin(), notas.end()),
                                              desvios.size() == notas.size() ? desvios : std::vector<double>());

    TRecorder recorder;
    TFFT fft;
    captura_afinador::configurar(recorder, fft);

    const EspectroTFFT espectro(fft, kRate);
    PainelPonteiroMemoria painel;
    platform::clock::ManualClock clock(options.inicioDia);
    MedidorAfinacao medidor(espectro, painel, clock);
    medidor.definirDiapasao(options.diapasao);
    medidor.definirAfinacao(&afinacao);
    medidor.definirCordaSelecionada(0);
    medidor.definirTipoSistema(options.tipoSistema);

    // Recorder slots fill downwards and are told upwards: the analyser took
    // the top one and the driver, added last, is told first; so the ticks due
    // before a block do not see the spectrum that block brings.
    MedidorPreciso preciso(recorder, kRate, captura_afinador::kDegrauAmostra);
    preciso.definirAlvo(medidor.alvo(0));
    TickDriver driver(medidor, painel, preciso, clock, options.inicioDia, onTick);
    // The modes aim as the window does: a string selected silently, or a note
    // of no string.
    preciso.definirModo(options.modo);
    preciso.definirDiapasao(options.diapasao);
    if (cordas) {
        std::vector<double> alvos;
        for (std::size_t k = 0; k < notas.size(); ++k) alvos.push_back(*medidor.alvo(static_cast<int>(k)));
        preciso.definirCordas(alvos);
        driver.escolher(notas[0]);  // string 0 is selected until a pluck (auto) or a click says otherwise
    }
    if (options.modo == ModoAfinacao::automatico) {
        preciso.definirAoEscolher([&](int corda) {
            medidor.definirCordaSelecionada(corda);
            preciso.definirAlvo(medidor.alvo(corda));
            driver.escolher(notas[static_cast<std::size_t>(corda)]);
        });
    } else if (options.modo == ModoAfinacao::cromatico) {
        medidor.definirAlvoLivre(std::nullopt);
        preciso.definirAlvo(std::nullopt);
        preciso.definirAoEscolher([&](int nota) {
            medidor.definirAlvoLivre(preciso.alvoNota(nota));
            preciso.definirAlvo(preciso.alvoNota(nota));
            driver.escolher(nota);
        });
    }
    if (!options.agulhaClassica) medidor.definirFrequenciaPrecisa([&driver] { return driver.precisaEmVigor(); });
    recorder.AddListener(makeAudioListener(&driver, &TickDriver::onRecorder));
    fft.AddListener(makeAudioListener(&driver, &TickDriver::onSpectrum));
    recorder.OnFresh = [&driver](TRecorder*, const int* values, int count) { driver.onFresh(values, count); };

    playToEnd(recorder, file);

    driver.finish();
    recorder.Stop();
    recorder.Close();
    if (driver.outOfOrder()) throw std::logic_error("ticks ran after the spectrum they should not see");
    return driver.result();
}

std::optional<ResultadoDiapasao> listenForPitch(const std::filesystem::path& file, Diapasao atual,
                                                const std::function<void(double, double)>& onBlock) {
    const FileInput input(file);
    TRecorder recorder;
    TFFT fft;
    captura_afinador::configurar(recorder, fft);
    MedidorDiapasao medidor(recorder, kRate, captura_afinador::kDegrauAmostra);
    long long frames = 0;
    medidor.definirAoAtualizar([&] {
        frames += recorder.BlockFrames();
        if (onBlock) onBlock(double(frames) / kRate, medidor.progresso());
    });
    medidor.iniciar(atual);
    playToEnd(recorder, file);
    recorder.Stop();
    recorder.Close();
    return medidor.resultado();
}
