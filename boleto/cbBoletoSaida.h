#pragma once
// The output operations of one slip: preview, printing, PDF file in the temporary folder, and the slip
// (or its compensation part) as a monochrome picture. Each operation builds the title's layout, fills it,
// uses it and frees it before it returns, also when an exception passes.
#include "boleto/cbBoleto5.h"
#include "boleto/cbCobranca.h"
#include "platform/rtl/Classes.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace boleto {

// The title's layout, created and filled: unregistered bank-399 slips, bank 104 and bank 021 have layouts
// of their own; every other bank prints on TBoleto.
std::unique_ptr<TFormBoleto> CriarBoletoPreenchido(TcbTitulo& Titulo);

// The engine's preview window; returns when it is closed.
void Visualizar(TcbTitulo& Titulo);
// Prints on the layout's printer.
void Imprimir(TcbTitulo& Titulo);

// Writes the slip as a PDF and returns its full path. The file lies in a private folder (mode 0700) made
// once per process under the temporary folder, and is created exclusively with mode 0600, never through a
// symbolic link; when its name is taken it gets a suffix ("-2", "-3", ...), so no two slips share a file.
// rtl::EInOutError naming the temporary folder when it does not exist or cannot be written. Operacao
// "I..." prints and "V..." previews it afterwards; OrigemGeracao other than "A" selects a PDF printer for
// the layout first. MensagemInstrucao is cleared and receives the lines of the payer's-receipt
// instruction box.
std::string GerarPDF(TcbTitulo& Titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao);

// "Tit" + nosso número + document number + the digits of the current date and time + ".pdf". Path
// separators and control characters in the two numbers become "_". A name that would not leave room for
// GerarPDF's uniqueness suffix within the file system's NAME_MAX bytes loses the end of the two numbers (at
// a character boundary), keeping its start, the date digits and the extension.
std::string NomeArquivoPDF(const TcbTitulo& Titulo);

// The first printer whose upper-cased name holds "PDF" becomes the layout's printer; none: unchanged.
void SelecionarImpressoraPDF(TFormBoleto& Form, const std::vector<std::string>& Impressoras);
// The same over the installed printers, in the order the platform lists them.
void SelecionarImpressoraPDF(TFormBoleto& Form);

// Page 1 of the standard layout at 96 dots per inch, monochrome (always TBoleto, whatever the bank).
QImage ImagemBoleto(TcbTitulo& Titulo);
// The compensation part cut out of the standard layout's page that holds it (W x H at 96 dots per inch,
// monochrome): source rectangle (35, T)-(762, H) scaled to W x (H - T + 1), T being 5 pixels above the
// part's top, whichever optional parts print before it.
QImage ImagemFichaCompensacao(TcbTitulo& Titulo);

} // namespace boleto
