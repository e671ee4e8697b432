/*
 * Hands the command's store options to ChooseStore, then withdraws the address in a build that
 * cannot reach a server and leaves a complaint in its place.
 */
#include "cli/storechoice.h"


namespace cli
{

StoreChoice ChosenStore(const CommandRequest &request, bool bySettings)
{
    // An option not given goes as nullopt, which keeps it distinct from one given with an empty
    // value.
    StoreChoice choice = ChooseStore(
        request.has(Option::Store) ? std::optional<QString>(request.storeAddress) : std::nullopt,
        request.has(Option::StoreDriver) ? std::optional<QString>(request.storeDriver)
                                         : std::nullopt,
        bySettings);
    if (choice.address && !StoreBuiltIn()) {
        choice.address.reset();
        choice.complaint =
            QStringLiteral("esta compilação do corvella-cli não envia registros a um "
                           "servidor (foi feita sem o Qt Sql)");
    }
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
