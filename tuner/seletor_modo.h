#pragma once
// SeletorModo: the main window's three-way switch of what the tuner aims at
// (Strings | Auto | Chromatic), drawn here in the artwork's colours: a dark
// well framed in brass, the chosen part in the buttons' blue. A click on a
// part chooses it; the window owns the mode and tells the switch which one
// shows.

#include "tunings/modo_afinacao.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class SeletorModo : public QWidget {
    Q_OBJECT
public:
    explicit SeletorModo(QWidget* parent = nullptr);

    // The parts' captions (8-bit, as the language files give them), in the
    // order strings, auto, chromatic.
    void definirTextos(const std::array<std::string, 3>& textos);
    void definirModo(ModoAfinacao modo);
    ModoAfinacao modo() const { return modo_; }
    // Told when a click chooses a part (also the one already chosen).
    void definirAoEscolher(std::function<void(ModoAfinacao)> aoEscolher) { aoEscolher_ = std::move(aoEscolher); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF parte(int i) const;

    std::array<QString, 3> textos_;
    ModoAfinacao modo_ = ModoAfinacao::cordas;
    std::function<void(ModoAfinacao)> aoEscolher_;
};
