/*
 * Answers the version and help requests on the console, and otherwise hands the process to the
 * window, whose result becomes the exit code.
 */
#include "corvellaversion.h"
#include "shell/app.h"
#include "link/systemports.h"

namespace
{

// The 3 at the end is kExitNoDisplay written out by hand; change both together.
const char kUsage[] =
    "Uso: corvella\n"
    "     corvella --version | --help\n"
    "\n"
    "Configura um modem GPRS numa porta serial, numa janela: escolha a porta, leia\n"
    "as sete configurações do modem, altere-as e grave-as de volta, ou restaure as\n"
    "de fábrica. A janela não lê outros argumentos.\n"
    "\n"
    "  --help      mostra esta ajuda\n"
    "  --version   mostra a versão\n"
    "\n"
    "Sem modem, experimente com corvella-demo (um modem simulado na lista de\n"
    "portas). Sem tela gráfica, ou para scripts e vários modems ao mesmo tempo:\n"
    "corvella-cli --help.\n"
    "\n"
    "Códigos de saída: 0, também quando outra cópia já está rodando;\n"
    "3 sem tela gráfica.\n";

} // namespace

int main(int argc, char **argv)
{
    // For packaging and support only; the window itself reads no command line.
    if (AnswerVersionRequest(argc, argv, "corvella"))
        return 0;
    if (AnswerHelpRequest(argc, argv, kUsage))
        return 0;
    // The lister is passed uncalled, and it follows the console answers, which therefore need
    // neither a display nor the instance guard.
    return RunCorvella(argc, argv, SystemSerialPorts);
}
