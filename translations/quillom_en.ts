<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>quillom::FormInf</name>
    <message>
        <source>1.请在暗黑3控制设置界面里，把“朝游标位置移动”的快捷键设置为“W” 。或把它和软件中“跟随鼠标键”设置成一样。</source>
        <translation>1. In Diablo III&apos;s controls settings, bind &quot;Move to cursor&quot; to &quot;W&quot;, or to the same key as the &quot;Follow key&quot; here.</translation>
    </message>
    <message>
        <source>2.如果进入游戏不能控制，请在视频设置里，把显示模式设置为：”窗口全屏“。</source>
        <translation>2. If the game does not respond, set the display mode in its video settings to &quot;Windowed fullscreen&quot;.</translation>
    </message>
    <message>
        <source>3.请先按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。</source>
        <translation>3. First press the pad&apos;s &quot;MODE&quot; or &quot;ANALOG&quot; button to turn its sticks on.</translation>
    </message>
    <message>
        <source>4.十字键控制移动模式下，左摇杆控制鼠标无死角。按住B9，按十字键是模拟对应的快捷键。</source>
        <translation>4. While the D-pad moves, the left stick moves the mouse over the whole screen. Hold B9 and press the D-pad to send the D-pad&apos;s keys.</translation>
    </message>
    <message>
        <source>5.远程英雄模式下，右摇杆自动攻击默认为原地左键攻击，要使用右键技能，必须按右键模拟键。</source>
        <translation>5. With a ranged hero, the right stick&apos;s automatic attack is a standing left click; for the right-click skill, press the right-click button.</translation>
    </message>
    <message>
        <source>6.所有按键均可自定义，在文本框中按键盘键就可以自定义。</source>
        <translation>6. Every key can be changed: click a key box and press the keyboard key.</translation>
    </message>
    <message>
        <source>默认快捷键说明（不同手柄对应的位置不一样）：</source>
        <translation>Default controls (where the buttons are differs between pads):</translation>
    </message>
    <message>
        <source>手柄方向键↓：切换鼠标锁定。解释：鼠标锁定时，方便控制攻击方向，鼠标解锁时可以全屏移动，方便管理物品技能。</source>
        <translation>D-pad down: lock or unlock the mouse. Locked, the mouse aims attacks; unlocked, it moves over the whole screen, for the inventory and skills.</translation>
    </message>
    <message>
        <source>手柄按钮9+左摇杆：变更移动活动半径。（改变移动鼠标死区）</source>
        <translation>Button 9 + left stick: change the walk radius (the walking dead zone).</translation>
    </message>
    <message>
        <source>手柄按钮9+右摇杆：变更鼠标活动半径。同推动攻击距离滑块。（改变攻击方向死区）</source>
        <translation>Button 9 + right stick: change the mouse radius, as the Reach slider does (the aiming dead zone).</translation>
    </message>
    <message>
        <source>手柄按钮9+按钮1：切换远程攻击模式。</source>
        <translation>Button 9 + button 1: ranged hero on or off.</translation>
    </message>
    <message>
        <source>手柄按钮9+按钮2：切换十字键控制移动模式。</source>
        <translation>Button 9 + button 2: D-pad moves on or off.</translation>
    </message>
    <message>
        <source>手柄按钮9+按钮6：切换自动攻击。解释：自动攻击指当右摇杆有指向时，自动模拟按住鼠标右键攻击。</source>
        <translation>Button 9 + button 6: automatic attack on or off. It holds the right mouse button while the right stick points somewhere.</translation>
    </message>
    <message>
        <source>手柄按钮9+按钮5：以当前鼠标位置设置为鼠标活动正中心。当视角改变时一定要重新设置中心。（非常重要）</source>
        <translation>Button 9 + button 5: make the mouse&apos;s place the centre of its movement. Set the centre again whenever the view changes (very important).</translation>
    </message>
    <message>
        <source>快捷键说明</source>
        <translation>Controls</translation>
    </message>
    <message>
        <source>:/quillom/sidewindows/pad_picture.png</source>
        <translation>:/quillom/sidewindows/pad_picture_en.png</translation>
    </message>
    <message>
        <source>复制诊断信息</source>
        <translation>Copy diagnostics</translation>
    </message>
</context>
<context>
    <name>quillom::MainForm</name>
    <message>
        <source>选择使用的手柄</source>
        <translation>Gamepad in use</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>自定义手柄按键模拟键盘绑定  (Del键删除绑定)</source>
        <translation>Pad buttons to keyboard keys  (Del clears a binding)</translation>
    </message>
    <message>
        <source>选择移动/攻击</source>
        <translation>Move / attack</translation>
    </message>
    <message>
        <source>使用左边摇杆控制移动</source>
        <translation>Left stick moves</translation>
    </message>
    <message>
        <source>使用右边摇杆控制移动</source>
        <translation>Right stick moves</translation>
    </message>
    <message>
        <source>轴互换</source>
        <translation>Swap XY</translation>
    </message>
    <message>
        <source>当右摇杆左右上下颠倒时勾选</source>
        <translation>Tick when the right stick&apos;s left/right and up/down are swapped</translation>
    </message>
    <message>
        <source>扩展轴</source>
        <translation>Alt axes</translation>
    </message>
    <message>
        <source>当右摇杆上下或者左右无效时勾选</source>
        <translation>Tick when the right stick does nothing up/down or left/right</translation>
    </message>
    <message>
        <source>用十字键控制移动</source>
        <translation>D-pad moves</translation>
    </message>
    <message>
        <source>跟随鼠标键</source>
        <translation>Follow key</translation>
    </message>
    <message>
        <source>模拟鼠标左键</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>模拟鼠标右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>远程英雄模式</source>
        <translation>Ranged hero</translation>
    </message>
    <message>
        <source>摇杆自动攻击</source>
        <translation>Stick attacks</translation>
    </message>
    <message>
        <source>不进入游戏也模拟</source>
        <translation>Map outside game</translation>
    </message>
    <message>
        <source>鼠标速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>移动死区</source>
        <translation>Walk</translation>
    </message>
    <message>
        <source>攻击距离</source>
        <translation>Reach</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>其他键1</source>
        <translation>Trigger 1</translation>
    </message>
    <message>
        <source>其他键2</source>
        <translation>Trigger 2</translation>
    </message>
    <message>
        <source>清空自定设置</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>设置文件中有本程序未写入的内容，须先备份，但备份文件名都已被占用</source>
        <translation>the settings file holds what this program did not write and must be backed up first, but every backup name is taken</translation>
    </message>
    <message>
        <source>设置文件的位置上不是普通文件，不能用文件替换它</source>
        <translation>what stands at the settings file&apos;s place is not a regular file, and no file may replace it</translation>
    </message>
    <message>
        <source>无法保存设置：</source>
        <translation>Could not save the settings: </translation>
    </message>
    <message>
        <source>

不保存设置，仍要退出吗？</source>
        <translation>

Quit without saving the settings?</translation>
    </message>
    <message>
        <source>模拟进行中，确认要退出吗？</source>
        <translation>Mapping is running. Quit anyway?</translation>
    </message>
    <message>
        <source>手柄%1</source>
        <translation>Gamepad %1</translation>
    </message>
    <message>
        <source>按键%1</source>
        <translation>Button %1</translation>
    </message>
    <message>
        <source>状态：右轴控制移动，左轴控制攻击方向</source>
        <translation>Right stick moves, left stick aims</translation>
    </message>
    <message>
        <source>状态：左轴控制移动，右轴控制攻击方向</source>
        <translation>Left stick moves, right stick aims</translation>
    </message>
    <message>
        <source>切换锁定鼠标</source>
        <translation>Mouse lock</translation>
    </message>
    <message>
        <source>已经锁定鼠标</source>
        <translation>Mouse locked</translation>
    </message>
    <message>
        <source>鼠标已解锁</source>
        <translation>Mouse free</translation>
    </message>
    <message>
        <source>模拟状态:等待中...</source>
        <translation>Mapping: waiting for the game...</translation>
    </message>
    <message>
        <source>模拟状态:开启。</source>
        <translation>Mapping: on.</translation>
    </message>
    <message>
        <source>模拟状态:开启</source>
        <translation>Mapping: on</translation>
    </message>
    <message>
        <source>请选择手柄扩展模式！按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。</source>
        <translation>Turn the sticks on: press the pad&apos;s &quot;MODE&quot; or &quot;ANALOG&quot; button. </translation>
    </message>
    <message>
        <source>请按手柄键绑定模拟鼠标左键</source>
        <translation>Press a pad button for the left click</translation>
    </message>
    <message>
        <source>请按手柄键绑定模拟鼠标右键</source>
        <translation>Press a pad button for the right click</translation>
    </message>
</context>
<context>
    <name>quillom::PadPicture</name>
    <message>
        <source>功能键组合（按住按钮9，再按另一键）</source>
        <translation>Function chords (hold button 9, then press another)</translation>
    </message>
    <message>
        <source>切换远程攻击模式</source>
        <translation>Ranged hero on or off</translation>
    </message>
    <message>
        <source>切换十字键控制移动</source>
        <translation>D-pad moves on or off</translation>
    </message>
    <message>
        <source>切换自动攻击</source>
        <translation>Automatic attack on or off</translation>
    </message>
    <message>
        <source>当前鼠标位置设为中心</source>
        <translation>The mouse&apos;s place is the centre</translation>
    </message>
    <message>
        <source>按钮9</source>
        <translation>Button 9</translation>
    </message>
    <message>
        <source>显示地面物品（功能键）</source>
        <translation>Show items (function)</translation>
    </message>
    <message>
        <source>按钮10</source>
        <translation>Button 10</translation>
    </message>
    <message>
        <source>Esc 键</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>按钮7</source>
        <translation>Button 7</translation>
    </message>
    <message>
        <source>空格：关闭对话</source>
        <translation>Space: close</translation>
    </message>
    <message>
        <source>按钮5</source>
        <translation>Button 5</translation>
    </message>
    <message>
        <source>鼠标左键</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>十字键</source>
        <translation>D-pad</translation>
    </message>
    <message>
        <source>↑  回城</source>
        <translation>↑  Town portal</translation>
    </message>
    <message>
        <source>←  技能窗口</source>
        <translation>←  Skills</translation>
    </message>
    <message>
        <source>→  物品窗口</source>
        <translation>→  Inventory</translation>
    </message>
    <message>
        <source>↓  解锁右摇杆区域</source>
        <translation>↓  Free the right stick</translation>
    </message>
    <message>
        <source>左摇杆：移动</source>
        <translation>Left stick: move</translation>
    </message>
    <message>
        <source>按下：切换视角</source>
        <translation>Press: change view</translation>
    </message>
    <message>
        <source>按钮8</source>
        <translation>Button 8</translation>
    </message>
    <message>
        <source>生命药水</source>
        <translation>Potion</translation>
    </message>
    <message>
        <source>按钮6</source>
        <translation>Button 6</translation>
    </message>
    <message>
        <source>鼠标右键</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>按钮1～4</source>
        <translation>Buttons 1-4</translation>
    </message>
    <message>
        <source>技能快捷键 1～4</source>
        <translation>Skill keys 1-4</translation>
    </message>
    <message>
        <source>右摇杆：攻击方向</source>
        <translation>Right stick: aim</translation>
    </message>
    <message>
        <source>按↓解锁后控制鼠标</source>
        <translation>After ↓: the mouse</translation>
    </message>
    <message>
        <source>按下：大地图</source>
        <translation>Press: large map</translation>
    </message>
</context>
<context>
    <name>quillom::WebPanel</name>
    <message>
        <source>网页面板已不存在</source>
        <translation>The web panel is gone</translation>
    </message>
    <message>
        <source>网页面板未启动：浏览器组件不能以 root 身份在沙盒中运行</source>
        <translation>Web panel not started: the browser component cannot run in its sandbox as root</translation>
    </message>
    <message>
        <source>网页面板未启动：找不到浏览器程序 %1</source>
        <translation>Web panel not started: browser program %1 not found</translation>
    </message>
    <message>
        <source>网页面板未启动：%1</source>
        <translation>Web panel not started: %1</translation>
    </message>
    <message>
        <source>网页地址无效（%1）：%2</source>
        <translation>Invalid web address (%1): %2</translation>
    </message>
    <message>
        <source>网页地址不完整（%1）：缺少协议</source>
        <translation>Incomplete web address (%1): no scheme</translation>
    </message>
</context>
</TS>
