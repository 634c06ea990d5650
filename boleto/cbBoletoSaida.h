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

// Writes the slip as a PDF into the temporary folder and returns its full path. Operacao "I..." prints and
// "V..." previews it afterwards; OrigemGeracao other than "A" selects a PDF printer for the layout first.
// MensagemInstrucao is cleared and receives the lines of the payer's-receipt instruction box.
std::string GerarPDF(TcbTitulo& Titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao);

// "Tit" + nosso número + document number + the digits of the current date and time + ".pdf". Path
// separators in the two numbers become "_", so the file always lands in the temporary folder.
std::string NomeArquivoPDF(const TcbTitulo& Titulo);

// The first printer whose upper-cased name holds "PDF" becomes the layout's printer; none: unchanged.
void SelecionarImpressoraPDF(TFormBoleto& Form, const std::vector<std::string>& Impressoras);
// The same over the installed printers, in the order the platform lists them.
void SelecionarImpressoraPDF(TFormBoleto& Form);

// Page 1 of the standard layout at 96 dots per inch, monochrome (always TBoleto, whatever the bank).
QImage ImagemBoleto(TcbTitulo& Titulo);
// The compensation part cut out of ImagemBoleto: source rectangle (35, 720)-(762, H) scaled to W x (H - 719).
QImage ImagemFichaCompensacao(TcbTitulo& Titulo);

} // namespace boleto
