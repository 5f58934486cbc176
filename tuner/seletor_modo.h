#pragma once
// SeletorModo: the main window's four-way switch of what the tuner aims at
// (Strings | Auto | Chromatic | All strings), drawn here in the artwork's
// colours: a dark well framed in brass, the chosen part in the buttons'
// blue. Each part is as wide as its caption plus an equal share of the rest,
// so a long caption ("All strings") does not crowd a short one ("Auto").
// A click on a part chooses it; the window owns the mode and tells the
// switch which one shows.

#include "tunings/modo_afinacao.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class SeletorModo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPartes = 4;

    explicit SeletorModo(QWidget* parent = nullptr);

    // The parts' captions (8-bit, as the language files give them), in the
    // order strings, auto, chromatic, all strings.
    void definirTextos(const std::array<std::string, kPartes>& textos);
    void definirModo(ModoAfinacao modo);
    ModoAfinacao modo() const { return modo_; }
    // Told when a click chooses a part (also the one already chosen).
    void definirAoEscolher(std::function<void(ModoAfinacao)> aoEscolher) { aoEscolher_ = std::move(aoEscolher); }

    // Part i (0 = strings), in the switch's own coordinates, and the width
    // its caption takes; for tests.
    QRectF parte(int i) const;
    double larguraTexto(int i) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::array<QString, kPartes> textos_;
    ModoAfinacao modo_ = ModoAfinacao::cordas;
    std::function<void(ModoAfinacao)> aoEscolher_;
};
