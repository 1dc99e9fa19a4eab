/*
 * Turns a device's role, ports and key into an ssh or plink command line, starts the client as a
 * child process and judges the launch by whether it is still running when a short window closes. A
 * client still running is handed to the caller as the outcome's process; one that ended leaves no
 * process, and its output becomes the message and the host-key verdict. Both openers block the
 * calling thread for that window. Their messages hold one finding per line, which is what lets the
 * line picker reduce a whole attempt to one reason.
 */
#include "conn/ssh_tunnel.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <stdexcept>
#include <thread>

namespace corvexa::conn {

namespace {

Q_LOGGING_CATEGORY(lc_ssh, "app.conn.ssh")

QString forward(int local_port, int remote_port) {
  // The first localhost binds the listener to this machine's loopback, the second is resolved on
  // the device. Ports 5001 and 80 give "localhost:5001:localhost:80".
  return QStringLiteral("localhost:%1:localhost:%2").arg(local_port).arg(remote_port);
}

// Output that is only whitespace becomes empty, which the openers read as "the client said
// nothing". Dropping the final newline also lets them append exactly one of their own.
QString trimmed_right(const QByteArray& bytes) {
  QString text = QString::fromLocal8Bit(bytes);
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

}  // namespace

// The match is exact and case-sensitive; any other role has no account, so the caller has to
// handle nullopt before it builds a command line.
std::optional<QString> remote_user_for_role(const QString& user_role) {
  if (user_role == "viewer") return QString(REMOTE_USER_GUEST);
  if (user_role == "operator") return QString(REMOTE_USER_OPER);
  if (user_role == "admin") return QString(REMOTE_USER_ADMIN);
  return std::nullopt;
}

// Roles are cumulative: a viewer gets three forwards, an operator four, an admin five. An unknown
// role is not refused here but gets the viewer's three, and a port the role does not use is never
// read.
QStringList tunnel_forwards(const QString& user_role, const TunnelPorts& ports) {
  QStringList forwards{forward(ports.guest_api, REMOTE_GUEST_API_PORT),
                       forward(ports.rtsp, REMOTE_RTSP_PORT),
                       forward(ports.mqtt, REMOTE_MQTT_PORT)};
  if (user_role == "operator" || user_role == "admin")
    forwards << forward(ports.oper_api, REMOTE_OPER_API_PORT);
  if (user_role == "admin") forwards << forward(ports.admin_api, REMOTE_ADMIN_API_PORT);
  return forwards;
}

QStringList linux_tunnel_arguments(const SshTunnelParams& params) {
  // No remote command and no terminal: the connection carries only the forwards, so the client
  // keeps running for as long as the connection does.
  QStringList arguments{"-NT"};
  for (const QString& text : tunnel_forwards(params.user_role, params.ports))
    arguments << "-L" << text;
  // Without a key file ssh falls back on its default identities and the user's agent.
  if (params.key_file) arguments << "-i" << *params.key_file;
  // Neither value makes ssh ask a question, so the child cannot sit waiting at a host-key prompt
  // and pass for an open tunnel. accept-new stores an unknown key but still refuses a changed one.
  arguments << "-o"
            << (params.accept_new_host_key ? QStringLiteral("StrictHostKeyChecking=accept-new")
                                           : QStringLiteral("StrictHostKeyChecking=yes"));
  // ssh looks for ~/.ssh through the passwd entry, not $HOME, so the
  // console's own store is always named.
  if (!params.known_hosts_file.isEmpty())
    arguments << "-o" << QStringLiteral("UserKnownHostsFile=%1").arg(params.known_hosts_file);
  // open_linux_tunnel takes a running client for an open tunnel, and these options support that: a
  // busy local port ends ssh instead of leaving it up without the forward, and the connect timeout
  // is shorter than the default window of 2 s plus 1 s.
  arguments << "-o"
            << "ConnectTimeout=2"
            << "-o"
            << "ExitOnForwardFailure=yes"
            << "-o"
            << "TCPKeepAlive=yes"
            << "-p" << QString::number(params.ssh_port)
            << QStringLiteral("%1@%2").arg(params.account, params.host);
  if (params.trace) arguments << "-v";
  return arguments;
}

QStringList plink_tunnel_arguments(const SshTunnelParams& params) {
  QStringList arguments{"-ssh", "-N", "-T"};
  if (params.trace) arguments << "-v";
  for (const QString& text : tunnel_forwards(params.user_role, params.ports))
    arguments << "-L" << text;
  // A blank path counts as no key, and the key then has to come from the running agent.
  if (params.key_file && !params.key_file->trimmed().isEmpty())
    arguments << "-i" << *params.key_file;
  else
    arguments << "-agent";
  // plink takes the port as a capital -P. Account and host go into one arg() call, which
  // substitutes both in a single pass, so a percent sign in the account is not taken for a
  // placeholder.
  arguments << "-P" << QString::number(params.ssh_port)
            << QStringLiteral("%1@%2").arg(params.account, params.host);
  return arguments;
}

HostKeyProblem openssh_host_key_problem(const QString& output) {
  // A changed key also ends in "Host key verification failed.", so it is
  // looked for first.
  if (output.contains("REMOTE HOST IDENTIFICATION HAS CHANGED") ||
      output.contains(QRegularExpression("Host key for \\S+ has changed")))
    return HostKeyProblem::CHANGED;
  if (output.contains(QRegularExpression("No \\S+ host key is known for")) ||
      output.contains("Host key verification failed."))
    return HostKeyProblem::UNKNOWN;
  return HostKeyProblem::NONE;
}

// Output holding both questions counts as a changed key, the graver of the two.
HostKeyProblem plink_host_key_problem(const QString& output) {
  if (output.contains(PLINK_QUESTION2, Qt::CaseInsensitive)) return HostKeyProblem::CHANGED;
  if (output.contains(PLINK_QUESTION1, Qt::CaseInsensitive)) return HostKeyProblem::UNKNOWN;
  return HostKeyProblem::NONE;
}

namespace {

// Lines that never say what went wrong: OpenSSH's -v chatter, its banners
// and its closing summaries.
bool is_noise(const QString& line) {
  // Built once, on the first call. The pattern is anchored at the start, so it relies on lines
  // being trimmed already.
  static const QRegularExpression noise(
      "^(debug\\d:|OpenSSH_|@|Warning: Permanently added|Authenticated to|Transferred:|"
      "Bytes per second:|Opened ssh tunnel|Allocating free )");
  return noise.match(line).hasMatch();
}

// True but unhelpful on their own: OpenSSH prints them after the real reason.
bool is_generic(const QString& line) {
  return line == "Host key verification failed." || line == "Could not request local forwarding.";
}

}  // namespace

// Picks the one line worth showing from a multi-line message, and returns an empty string when
// there is nothing but blank lines.
QString meaningful_failure_line(const QString& message) {
  QStringList lines;
  for (const QString& raw : message.split('\n')) {
    const QString line = raw.trimmed();
    if (!line.isEmpty()) lines << line;
  }
  if (lines.isEmpty()) return {};
  // The line after this marker carries the reason: "Check api connection failed" followed by
  // "timeout" gives "Check api connection failed: timeout". The marker must be a whole line, and
  // as the last line it is returned alone.
  const qsizetype check = lines.indexOf(QStringLiteral("Check api connection failed"));
  if (check >= 0)
    return check + 1 < lines.size() ? lines[check] + ": " + lines[check + 1] : lines[check];

  // In the order in which they explain the others: a changed key also ends
  // in "Host key verification failed.", a refused login may follow a
  // warning about the known-hosts file.
  static const QRegularExpression reasons[] = {
      QRegularExpression("Host key for \\S+ has changed"),
      QRegularExpression("No \\S+ host key is known for"),
      QRegularExpression("Permission denied|Too many authentication failures"),
      QRegularExpression("Connection refused|Connection timed out|Operation timed out|"
                         "No route to host|Network is unreachable|Could not resolve hostname|"
                         "Address already in use|Connection closed by|Connection reset"),
  };
  // Reasons form the outer loop, so rank beats position: with "Connection closed by" on the first
  // line and "Permission denied" on the second, the second is returned. Within one reason the
  // earliest line wins.
  for (const QRegularExpression& reason : reasons)
    for (const QString& line : lines)
      if (!is_noise(line) && reason.match(line).hasMatch()) return line;
  // With no known reason the client's last words are the best guess. A generic line is accepted
  // only in the second pass, when nothing more specific was printed.
  for (auto line = lines.crbegin(); line != lines.crend(); ++line)
    if (!is_noise(*line) && !is_generic(*line)) return *line;
  for (auto line = lines.crbegin(); line != lines.crend(); ++line)
    if (!is_noise(*line)) return *line;
  return lines.last();
}

// ------------------------------------------------------------------ opening

TunnelOutcome open_linux_tunnel(const QString& program, const SshTunnelParams& params,
                                const TunnelOpenTiming& timing) {
  const QStringList arguments = linux_tunnel_arguments(params);
  qCDebug(lc_ssh).noquote() << QStringLiteral("Opening ssh tunnel to %1@%2:%3")
                                   .arg(params.account, params.host)
                                   .arg(params.ssh_port);
  qCDebug(lc_ssh).noquote() << program << arguments.join(' ');

  TunnelOutcome outcome;
  std::shared_ptr<ChildProcess> process;
  // A client that cannot be started becomes an ordinary failed outcome, so the caller has no
  // exception to handle.
  try {
    process = ChildProcess::start(program, arguments);
  } catch (const std::exception& error) {
    outcome.message = QString::fromLocal8Bit(error.what()) + "\n";
    qCCritical(lc_ssh).noquote() << outcome.message.trimmed();
    return outcome;
  }

  // A client that fails (refused, unreachable, bad key, host key, busy local
  // port) ends within the window; there is no reason to sit out the rest.
  if (!process->wait_for_exit(timing.settle + timing.response_wait)) {
    qCDebug(lc_ssh) << "No output from ssh in 1s";
    // Still running means only that the client has not failed; whether the device's API answers is
    // not tested here.
    outcome.message = QStringLiteral("Opened ssh tunnel\n");
    outcome.process = std::move(process);
    return outcome;
  }
  const QString err = trimmed_right(process->standard_error());
  const QString out = trimmed_right(process->standard_output());
  if (!err.isEmpty()) {
    outcome.message += err + "\n";
    qCCritical(lc_ssh).noquote() << err;
  }
  if (!out.isEmpty()) {
    outcome.message += out + "\n";
    qCCritical(lc_ssh).noquote() << out;
  }
  // A client that ended silently is reported by its exit code, for example "Failed to open ssh
  // tunnel 255", or -1 when there is none. Even exit code 0 is a failure, since an open tunnel
  // does not end.
  if (outcome.message.isEmpty())
    outcome.message =
        QStringLiteral("Failed to open ssh tunnel %1\n").arg(process->exit_code().value_or(-1));
  outcome.host_key = openssh_host_key_problem(outcome.message);
  return outcome;
}

namespace {

struct PlinkEnd {
  QString out;
  QString err;
  int exit_code = -1;
};

// A prompt is not followed by a newline, so it can only be the last line of the output.
bool ends_with_password_prompt(const QString& out) {
  const QString last_line = out.section('\n', -1).trimmed();
  return last_line.endsWith(QStringLiteral("password:"), Qt::CaseInsensitive);
}

// What an ended client's output and exit code mean, for every case but the
// unknown host key (which the loop handles, since it may launch again).
void explain_plink_end(const PlinkEnd& end, TunnelOutcome& outcome) {
  // Tested before the exit code, because the branch for a non-zero code returns without setting a
  // host-key verdict.
  if (end.out.contains(PLINK_QUESTION2, Qt::CaseInsensitive) ||
      end.err.contains(PLINK_QUESTION2, Qt::CaseInsensitive)) {
    outcome.message += (end.err.isEmpty() ? end.out : end.err) + "\n";
    outcome.host_key = HostKeyProblem::CHANGED;
    return;
  }
  if (end.exit_code != 0) {
    if (!end.err.isEmpty()) qCCritical(lc_ssh).noquote() << end.err;
    if (!end.out.isEmpty()) qCCritical(lc_ssh).noquote() << end.out;
    outcome.message = QStringLiteral("Failed to open ssh tunnel %1").arg(end.exit_code);
    return;
  }
  if (!end.out.isEmpty()) {
    if (!end.err.isEmpty()) {
      outcome.message += end.err + "\n";
      qCCritical(lc_ssh).noquote() << end.err;
    }
    // Input is already closed at this point, so a password prompt as the last words means the
    // login by key did not succeed.
    if (ends_with_password_prompt(end.out))
      outcome.message += QStringLiteral("Failed to open ssh tunnel - bad key\n");
    qCCritical(lc_ssh).noquote() << end.out;
    return;
  }
  if (!end.err.isEmpty()) {
    outcome.message += end.err + "\n";
    qCCritical(lc_ssh).noquote() << end.err;
  }
  outcome.message += QStringLiteral("Failed to open ssh tunnel 0\n");
}

}  // namespace

TunnelOutcome open_plink_tunnel(const QString& program, const SshTunnelParams& params,
                                const PlinkOpenTiming& timing) {
  // The answer to plink's host-key question is given on its input, one launch late: the first
  // launch gets empty input and ends at the question, and if the caller accepts new keys the next
  // launch is sent "y", stores the key and stays up.
  const QStringList arguments = plink_tunnel_arguments(params);
  qCDebug(lc_ssh).noquote() << QStringLiteral("Opening plink tunnel to %1@%2:%3")
                                   .arg(params.account, params.host)
                                   .arg(params.ssh_port);
  qCDebug(lc_ssh).noquote() << program << arguments.join(' ');

  TunnelOutcome outcome;
  QByteArray answer;  // none at the first launch
  for (int launch = 0; launch < timing.max_launches; ++launch) {
    std::shared_ptr<ChildProcess> process;
    try {
      process = ChildProcess::start(program, arguments, {.capture_input = true});
    } catch (const std::exception& error) {
      outcome.message += QString::fromLocal8Bit(error.what()) + "\n";
      qCCritical(lc_ssh).noquote() << QString::fromLocal8Bit(error.what());
      return outcome;
    }
    std::this_thread::sleep_for(timing.settle);
    // Closing the input matters even with no answer to send: a client that asks something then
    // meets end of input and ends, instead of waiting through the window and being taken for an
    // open tunnel.
    process->write_input_and_close(answer);
    if (!process->wait_for_exit(timing.response_wait)) {
      qCDebug(lc_ssh) << "No output from plink in 1s";
      outcome.message += QStringLiteral("Opened ssh tunnel\n");
      // Clears the UNKNOWN left by an earlier launch whose question has since been answered.
      outcome.host_key = HostKeyProblem::NONE;
      outcome.process = std::move(process);
      return outcome;
    }
    const PlinkEnd end{trimmed_right(process->standard_output()),
                       trimmed_right(process->standard_error()), process->exit_code().value_or(-1)};
    const bool unknown_key = end.out.contains(PLINK_QUESTION1, Qt::CaseInsensitive) ||
                             end.err.contains(PLINK_QUESTION1, Qt::CaseInsensitive);
    if (!unknown_key) {
      explain_plink_end(end, outcome);
      return outcome;
    }
    outcome.message += QString(PLINK_QUESTION1) + "\n";
    outcome.host_key = HostKeyProblem::UNKNOWN;
    // Without consent the verdict UNKNOWN goes back after a single launch, so the caller can
    // decide and try again.
    if (!params.accept_new_host_key) return outcome;
    answer = QByteArrayLiteral("y\n");
    process->terminate();
    std::this_thread::sleep_for(timing.relaunch_delay);
  }
  // Reached when every permitted launch ended at the question: the verdict stays UNKNOWN, no
  // process is set, and the message repeats the question once per launch.
  return outcome;
}

}  // namespace corvexa::conn
