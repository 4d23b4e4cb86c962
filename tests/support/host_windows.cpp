// The Windows side of host.h: CreateProcessW with two anonymous pipes, which the child alone
// inherits (a handle list, so that a driver started at the same moment by another thread does
// not hold this one's pipes open), and a unique folder made by name.
#ifdef _WIN32
#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/native_path.h"
#include "support/host.h"

namespace gridlark::test {

namespace {

// The text of one argument as CommandLineToArgvW splits it back: quoted, with the
// backslashes before a quote (and before the closing quote) doubled.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// The UTF-16 form of an argument written in generalized UTF-8, where ED A0 80 to ED BF BF stand
// for the surrogate units themselves, so that a test can hand over an unpaired one.
std::wstring wide_argument(const std::string& text) {
  std::wstring out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) == 0xED && i + 2 < text.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF &&
        (byte(i + 2) & 0xC0) == 0x80) {
      out += native_path(text.substr(start, i - start)).native();
      out += static_cast<wchar_t>(0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
      i += 2;
      start = i + 1;
    }
  }
  out += native_path(text.substr(start)).native();
  return out;
}

void close_handle(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

}  // namespace

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE to_child = nullptr;
  HANDLE from_child = nullptr;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& stderr_path)
    : handles_(std::make_unique<Handles>()) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr;
  HANDLE child_out = nullptr;
  if (!CreatePipe(&child_in, &handles_->to_child, &inherited, 0)) {
    throw std::runtime_error("pipe failed");
  }
  if (!CreatePipe(&handles_->from_child, &child_out, &inherited, 0)) {
    close_handle(child_in);
    close_handle(handles_->to_child);
    throw std::runtime_error("pipe failed");
  }
  SetHandleInformation(handles_->to_child, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(handles_->from_child, HANDLE_FLAG_INHERIT, 0);

  std::vector<HANDLE> inherit{child_in, child_out};
  HANDLE error_out = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE child_err = nullptr;
  if (!stderr_path.empty()) {
    child_err = CreateFileW(native_path(stderr_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (child_err == INVALID_HANDLE_VALUE) child_err = nullptr;
    if (child_err != nullptr) inherit.push_back(child_err);
  } else if (error_out != nullptr && error_out != INVALID_HANDLE_VALUE &&
             DuplicateHandle(GetCurrentProcess(), error_out, GetCurrentProcess(), &child_err, 0,
                             TRUE, DUPLICATE_SAME_ACCESS)) {
    inherit.push_back(child_err);
  }

  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  const bool listed =
      InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                inherit.size() * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in;
  startup.StartupInfo.hStdOutput = child_out;
  startup.StartupInfo.hStdError = child_err;
  startup.lpAttributeList = listed ? list : nullptr;

  std::wstring command_line;
  for (const std::string& arg : args) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted(wide_argument(arg));
  }
  const std::wstring program = native_path(args[0]).native();
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                 listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                 &startup.StartupInfo, &started);
  if (listed) DeleteProcThreadAttributeList(list);
  close_handle(child_in);
  close_handle(child_out);
  close_handle(child_err);
  if (!ok) {
    close_handle(handles_->to_child);
    close_handle(handles_->from_child);
    throw std::runtime_error("cannot start " + args[0]);
  }
  CloseHandle(started.hThread);
  handles_->process = started.hProcess;
}

ChildProcess::~ChildProcess() {
  if (handles_->process != nullptr) (void)wait();
  close_handle(handles_->from_child);
}

bool ChildProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (handles_->to_child == nullptr ||
        !WriteFile(handles_->to_child, bytes.data(), size, &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

long ChildProcess::read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  // An anonymous pipe has no wait with a time limit: it is looked at until bytes are there,
  // at first often, then every few milliseconds.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(handles_->from_child, nullptr, 0, nullptr, &available, nullptr)) return -1;
    if (available > 0) {
      DWORD got = 0;
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, available));
      if (!ReadFile(handles_->from_child, buffer, wanted, &got, nullptr) || got == 0) return -1;
      return static_cast<long>(got);
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
  }
}

void ChildProcess::close_input() { close_handle(handles_->to_child); }

int ChildProcess::wait() {
  close_input();
  if (handles_->process == nullptr) return -1;
  WaitForSingleObject(handles_->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(handles_->process, &code);
  close_handle(handles_->process);
  return static_cast<int>(code);
}

std::string make_temp_folder() {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = L"gridlark-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1)) + L"-" +
                              std::to_wstring(GetTickCount64());
    std::error_code failed;
    if (std::filesystem::create_directory(base / name, failed)) return utf8_path(base / name);
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void set_environment(const char* name, const char* value) {
  // An empty value removes a variable from the C runtime's environment, which CreateProcessW
  // hands the children.
  _putenv_s(name, value != nullptr ? value : "");
}

}  // namespace gridlark::test
#endif
