#include "cli/storechoice.h"

#include "station/storeplatform.h"
#include "text/modemtext.h"

namespace cli
{

StoreChoice ChosenStore(const CommandRequest &request, bool bySettings)
{
    StoreChoice choice;
    const QString settingsPath = StoreSettingsPath();
    const StoreSettings settings = ReadStoreSettings(settingsPath);
    if (!settings.error.isEmpty() && (bySettings || request.has(Option::Store))) {
        choice.complaint = QStringLiteral("o arquivo de configuração do servidor ") +
                           TerminalSafe(settingsPath) + QStringLiteral(": ") + settings.error;
        return choice;
    }
    if (request.has(Option::Store) && request.storeAddress.trimmed().isEmpty()) {
        choice.complaint = QStringLiteral("--store precisa do endereço do servidor");
        return choice;
    }
    const QString text = request.has(Option::Store) ? request.storeAddress
                         : bySettings               ? settings.address
                                                    : QString();
    if (text.isEmpty()) {
        if (request.has(Option::StoreDriver))
            choice.complaint =
                QStringLiteral("--store-driver precisa de --store, ou de store= em ") +
                TerminalSafe(settingsPath);
        return choice;
    }
    const QString driverName = request.has(Option::StoreDriver) ? request.storeDriver
                               : !settings.driver.isEmpty()     ? settings.driver
                                                                : DefaultStoreDriverName();
    const std::optional<StoreDriver> driver = StoreDriverNamed(driverName);
    if (!driver) {
        choice.complaint = QStringLiteral("--store-driver aceita psql ou odbc; veio \"") +
                           TerminalSafe(driverName) + QLatin1Char('"');
        return choice;
    }
    ReadStoreAddress read = ParseStoreAddress(text, *driver);
    if (!read.address) {
        choice.complaint =
            (request.has(Option::Store) ? QStringLiteral("--store: ")
                                        : TerminalSafe(settingsPath) + QStringLiteral(": ")) +
            read.error;
        return choice;
    }
    if (!settings.odbcDriver.isEmpty())
        read.address->odbcDriver = settings.odbcDriver;
    if (!StoreBuiltIn()) {
        choice.complaint =
            QStringLiteral("esta compilação do corvella-cli não envia registros a um "
                           "servidor (foi feita sem o Qt Sql)");
        return choice;
    }
    choice.address = read.address;
    return choice;
}

bool StoreBuiltIn()
{
#ifdef CORVELLA_STORE
    return true;
#else
    return false;
#endif
}

} // namespace cli
