/*
 * Runs `quellar parse`: the arguments after the subcommand go to the traffic parser when the first
 * is --traffic, otherwise to the general parser with the system clock, and the result's output,
 * errors and exit code pass straight to the shell.
 */
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/commands.h"
#include "common/clock.h"
#include "parsing/parsecommand.h"
#include "traffic/trafficparse.h"

namespace quellar::app {

int RunParseCommand(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(2);  // after "quellar parse"
  const ParseCommandResult result = !args.isEmpty() && args[0] == QLatin1String("--traffic")
                                        ? quellar::RunTrafficParse(args)
                                        : quellar::RunParseCommand(args, Clock::System());
  // Written by its length rather than as a C string, so zero bytes in the output are kept.
  std::fwrite(result.Output.constData(), 1, size_t(result.Output.size()), stdout);
  std::fputs(result.Errors.toLocal8Bit().constData(), stderr);
  return result.ExitCode;
}

}  // namespace quellar::app
