#pragma once
// MarcaCorda: in the all-strings mode, a small tag on one string's tuning
// key telling how far that string reads from its own target: a green tick
// within +-1 cent as shown, otherwise an arrow (up: sharp, the string is too
// high; down: flat) and the cents, unsigned, with one decimal ("12.0").
// Hidden while the string reads nothing. Drawn in the artwork's colours (a
// dark well framed in brass, as the mode switch); the arrow and the tick are
// drawn, not taken from a font. Clicks pass through to what lies beneath.

#include <QWidget>

#include <string>

class MarcaCorda : public QWidget {
    Q_OBJECT
public:
    enum class Sentido { afinada, acima, abaixo };

    // What a reading of `cents` (from the string's target) shows: rounded
    // to a tenth first, so the tick and the number never disagree; the text
    // with a point, for the window to give the language's decimal mark.
    struct Conteudo {
        Sentido sentido = Sentido::afinada;
        std::string cents;  // "3.4"; empty when in tune
    };
    static Conteudo conteudo(double cents);
    static constexpr double kAfinadaCents = 1.0;

    static constexpr int kLargura = 44;
    static constexpr int kAltura = 16;

    explicit MarcaCorda(QWidget* parent = nullptr);

    // Shows `sentido` and `cents` (8-bit, as shown), repainting only on a change.
    void mostrar(Sentido sentido, const std::string& cents);
    Sentido sentido() const { return sentido_; }
    const std::string& cents() const { return cents_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Sentido sentido_ = Sentido::afinada;
    std::string cents_;
};
