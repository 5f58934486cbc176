#pragma once
// Fills the fields of a language text: every "{nome}" whose name is given
// becomes its value ("Heard {nota} at {hz} Hz" -> "Heard A4 at 443.0 Hz").
// Other braces stay as they are. One pass, linear in the text: a value is
// never searched again for fields.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

using CampoTexto = std::pair<std::string_view, std::string_view>;  // name, value

std::string preencherTexto(std::string_view modelo, std::initializer_list<CampoTexto> campos);
