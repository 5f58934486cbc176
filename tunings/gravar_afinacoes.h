#pragma once
// The text of a tunings file holding `afinacoes`, in the shipped file's
// format so that the one reader serves both: UTF-8 with its declaration
// (the records' texts are Windows-1252), names as plain text with &, < and
// > escaped, and per string <nota>N</nota>, with cents="+10.0" only when the
// string's offset is not 0. A comment after each entry's numbers names them
// as a tuning chart does ("E2 A2 D3 G3 B3 E4").

#include <string>
#include <vector>

class Afinacao;

std::string textoArquivoAfinacoes(const std::vector<const Afinacao*>& afinacoes);

// An offset as the attribute holds it: its sign, and at least one decimal
// ("+10.0", "-3.25"); read back by XMLAfinacaoParser::lerCents to the same
// double.
std::string textoCents(double cents);
