// corvella-cli ports: the serial ports, with their stable names and what
// the devices say of themselves.

#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "cli/outputstreams.h"
#include "provisioning/exitcodes.h"
#include "provisioning/portlisting.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "text/table.h"

namespace cli
{

// With the json option each port becomes an object on a line of its own, written as the loop goes;
// otherwise the rows are gathered first, since the table is laid out as a whole. Finding no ports
// is no failure: both ways return Success.
int RunPorts(const CommandRequest &request)
{
    const QList<ListedPort> ports = ListPorts();
    if (request.modem.json) {
        // With no ports this loop prints nothing, and the message for an empty list is not
        // reached, so a reader of the JSON gets empty output.
        for (const ListedPort &port : ports)
            PrintLine(
                OrderedJsonObject({{QStringLiteral("port"), port.device},
                                   {QStringLiteral("stable_path"), TextOrNull(port.stablePath)},
                                   {QStringLiteral("vendor_id"), TextOrNull(port.vendorId)},
                                   {QStringLiteral("product_id"), TextOrNull(port.productId)},
                                   {QStringLiteral("description"), port.description},
                                   {QStringLiteral("manufacturer"), port.manufacturer},
                                   {QStringLiteral("serial_number"), port.serialNumber}},
                                  false));
        return Success;
    }
    if (ports.isEmpty()) {
        Diagnostic(QStringLiteral("nenhuma porta serial encontrada"));
        return Success;
    }
    // Stands in for an empty text, so that a value the device does not give still shows as a cell
    // of its row.
    const auto orDash = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    QList<QStringList> rows;
    for (const ListedPort &port : ports) {
        // The vendor alone decides: 0403 and 6001 give "0403:6001", and without a vendor the cell
        // is a dash even if a product is known.
        const QString ids = port.vendorId.isEmpty()
                                ? QStringLiteral("-")
                                : port.vendorId + QLatin1Char(':') + port.productId;
        // The cells follow the order of the headings passed to FormatTable below. The serial
        // number has no column here and appears only in the JSON.
        QStringList row{port.device, orDash(port.stablePath), ids, orDash(port.description),
                        orDash(port.manufacturer)};
        // Names and descriptions come from the devices themselves.
        for (QString &cell : row)
            cell = TerminalSafe(cell);
        rows << row;
    }
    Print(FormatTable({QStringLiteral("PORTA"), QStringLiteral("CAMINHO ESTÁVEL"),
                       QStringLiteral("VID:PID"), QStringLiteral("DESCRIÇÃO"),
                       QStringLiteral("FABRICANTE")},
                      rows));
    return Success;
}

} // namespace cli
