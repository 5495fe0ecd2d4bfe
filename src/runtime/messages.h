#pragma once

#include <cstdint>

namespace vb::runtime
{

// Window messages exchanged between the Controller and the tools (all posted).
enum WindowMessage : std::uint32_t {
    msg_command = 1025, // wParam: command (bits 0-15) + sender tool (bits 16-23)
    msg_extra = 1026, // a command with a 32-bit value (see MessageExtraFromCallingProgram)
    msg_tool_active = 1252, // wParam: sender tool, lParam: sender window
    msg_relay = 1256, // as 1025; relayed or broadcast by the Controller
    msg_tool_started = 1635, // wParam: tool, lParam: its main window
    msg_tool_closed = 1636, // wParam: tool, lParam: its main window or 0
    msg_external_request = 5724, // a second start passed its request through the buffer
                                 // (wParam: its window, lParam: its token; 0 from other senders)
    msg_external_request_taken = 5725, // to a second start: its request was taken (wParam: token)
    msg_files_dropped = 0x0233, // files dropped onto a window (wParam: drop handle)
};

// Command codes carried by 1025/1256 (low 16 bits of wParam) and 1026.
enum CommandCode : std::uint16_t {
    cmd_match_list_changed = 7,
    cmd_lemma_list_changed = 25,
    cmd_start_dazazevance_with_sender = 50,
    cmd_stop_list_changed = 65,
    cmd_show_tool_settings = 66,
    cmd_adv_index_page = 72,
    cmd_relay_95 = 95,
    cmd_bring_to_front_110 = 110,
    cmd_bring_to_front_111 = 111,
    cmd_start_dazazevance_with_switch = 155,
    cmd_settings_changed = 233,
    cmd_lemma_list_loaded = 234,
    cmd_lemma_list_cleared = 235,
    cmd_match_list_loaded = 236,
    cmd_match_list_cleared = 237,
    cmd_stop_list_loaded = 238,
    cmd_stop_list_cleared = 239,
    cmd_bring_to_front_495 = 495,
    cmd_reload_languages = 560,
    cmd_new_choice_of_texts = 561,
    cmd_refresh_custom_tags = 562,
    cmd_results_saved = 615,
    cmd_relay_701 = 701,
    cmd_colour_style_changed = 703,
    cmd_show_about = 951,
    cmd_terminate = 952,
    cmd_show_languages_1130 = 1130,
    cmd_show_languages_1140 = 1140,
    cmd_choose_language = 1230,
    cmd_choose_texts = 1240,
    cmd_choose_texts_1241 = 1241,
    cmd_adv_file_dates_page = 1245,
    cmd_show_colours = 1260,
    cmd_reset_colours = 1261,
    cmd_adv_colours_page = 1265,
    cmd_adv_lists_page_1330 = 1330,
    cmd_close = 1350,
    cmd_adv_lists_page_1460 = 1460,
    cmd_show_folders = 1600,
    cmd_adv_tags_page = 1790,
    cmd_adv_lists_page_2795 = 2795,
    cmd_adv_index_page_2880 = 2880,
    cmd_adv_advanced_page = 4440,
    cmd_window_empty = 4600,
    cmd_window_not_empty = 4601,
    cmd_start_sender_tool = 4602,
    cmd_bring_to_front_5040 = 5040,
    cmd_script_progress = 5640,
    // Progress reporting, tool to Controller.
    cmd_progress_show_where = 6100,
    cmd_progress_memory = 6101,
    cmd_progress_time_to_go = 6102,
    cmd_progress_6103 = 6103,
    cmd_progress_this_percent = 6104,
    cmd_progress_overall_percent = 6105,
    cmd_progress_long_message = 6106,
    cmd_progress_hide = 6107,
    cmd_progress_running_words = 6108,
    cmd_progress_6109 = 6109,
    cmd_progress_6110 = 6110,
    cmd_progress_clear_bars = 6111,
    cmd_progress_start = 6112,
    cmd_progress_short_message = 6113,
    // Stop requests, Controller to tool.
    cmd_stop_at_end_of_file = 6120,
    cmd_stop_asap = 6121,
    cmd_panic_stop = 6122,
};

inline constexpr bool IsProgressCommand(std::uint32_t code)
{
    return code >= 6100 && code <= 6113;
}

// wParam of 1025/1256: command in bits 0-15, sender's tool in bits 16-23.
inline constexpr std::uint32_t MakeCommandWParam(std::uint16_t command, std::uint8_t sender_tool)
{
    return std::uint32_t(command) | (std::uint32_t(sender_tool) << 16);
}

struct CommandFromCaller {
    std::uint16_t command = 0;
    std::uint8_t sender_tool = 0;
    std::uint32_t lparam = 0;
};
// Decodes an incoming 1025 (or 1256): command code, sender tool and lParam.
CommandFromCaller MessageFromCallingProgram(std::uint32_t wparam, std::uint32_t lparam);

// 1026 carries a command code and a full 32-bit value: wParam = command code (low 16 bits,
// the sender's tool in bits 16-23 as for 1025), lParam = the value.
struct ExtraFromCaller {
    std::uint16_t command = 0;
    std::uint8_t sender_tool = 0;
    std::int32_t value = 0;
};
ExtraFromCaller MessageExtraFromCallingProgram(std::uint32_t wparam, std::uint32_t lparam);
// The (wParam, lParam) pair a sender posts with 1026.
inline constexpr std::uint32_t MakeExtraWParam(std::uint16_t command, std::uint8_t sender_tool)
{
    return MakeCommandWParam(command, sender_tool);
}

} // namespace vb::runtime
