// recorder: the notification services' stand-in in the test bed. Every HTTP
// request and every SMTP login and message it receives becomes one JSON line.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "http_recorder.h"
#include "record_log.h"
#include "smtp_recorder.h"

namespace {

// quit() makes exec() return, so main() goes on to its own clean-up instead of being killed by the
// signal.
void quit_on_signal(int) { QCoreApplication::quit(); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Records HTTP requests and SMTP mail as JSON lines.");
  parser.addHelpOption();
  const QCommandLineOption log(QStringLiteral("log"), "JSON lines file to append to (required).",
                               "FILE");
  const QCommandLineOption bind(QStringLiteral("bind"), "Address of both listeners.", "ADDRESS",
                                "127.0.0.1");
  const QCommandLineOption http_port(QStringLiteral("http-port"), "HTTP port; 0 picks one.", "PORT",
                                     "8080");
  const QCommandLineOption smtp_port(QStringLiteral("smtp-port"), "SMTP port; 0 picks one.", "PORT",
                                     "2525");
  const QCommandLineOption user(QStringLiteral("smtp-user"), "The one account AUTH accepts.",
                                "USER");
  const QCommandLineOption password(QStringLiteral("smtp-password"), "Its password.", "PASSWORD");
  const QCommandLineOption cert(QStringLiteral("tls-cert"), "PEM certificate: offer STARTTLS.",
                                "FILE");
  const QCommandLineOption key(QStringLiteral("tls-key"), "PEM private key of the certificate.",
                               "FILE");
  parser.addOptions({log, bind, http_port, smtp_port, user, password, cert, key});
  parser.process(app);
  // The two isSet() values differ exactly when a certificate comes without a key or a key without
  // a certificate; both or neither pass. Exit code 2 stands for unusable options, 1 for a listener
  // that could not be bound.
  if (!parser.isSet(log) || parser.isSet(cert) != parser.isSet(key)) {
    std::fprintf(stderr, "recorder: --log is required; --tls-cert and --tls-key go together\n");
    return 2;
  }

  // Declared before both recorders and so destroyed after them, since they hold references to it.
  corvexa::recorder::RecordLog records(parser.value(log));
  corvexa::recorder::HttpRecorder http(records);
  corvexa::recorder::SmtpRecorder smtp(records, {parser.value(user), parser.value(password)});
  // Loaded before either listener starts, so an unusable certificate ends the program with no port
  // opened.
  if (parser.isSet(cert)) {
    QString error;
    if (!smtp.set_tls(parser.value(cert), parser.value(key), &error)) {
      std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
      return 2;
    }
  }
  const QString address = parser.value(bind);
  // HTTP is answered from its own thread once start() returns, whereas SMTP clients are served
  // only when exec() runs the event loop below.
  const int bound_http = http.start(address, parser.value(http_port).toInt());
  const int bound_smtp = smtp.start(address, parser.value(smtp_port).toInt());
  if (bound_http < 0 || bound_smtp < 0) {
    std::fprintf(stderr, "recorder: cannot listen on %s\n", qPrintable(address));
    return 1;
  }
  // Printed only after both ports are bound, and with the real numbers, which a caller that asked
  // for port 0 cannot know otherwise. The recorder's test parses this exact wording.
  std::printf("recorder ready: http %d smtp %d\n", bound_http, bound_smtp);
  // Output to a pipe is buffered, so without the flush a waiting parent process would not see the
  // line.
  std::fflush(stdout);
  std::signal(SIGTERM, quit_on_signal);
  std::signal(SIGINT, quit_on_signal);
  const int rc = app.exec();
  http.stop();
  return rc;
}
