#ifndef gui_timeobserver_h_included
#define gui_timeobserver_h_included

// An object ticked by the application's one-second timer while it is subscribed. Main thread only.
class TimeObserver
{
public:
    TimeObserver() = default;
    // Leaves the set.
    virtual ~TimeObserver();
    TimeObserver(const TimeObserver&) = delete;
    TimeObserver& operator=(const TimeObserver&) = delete;

    static void subscribe(TimeObserver* observer);
    static void unsubscribe(TimeObserver* observer);
    // Every subscribed observer once; one that leaves during the round is not ticked after.
    static void tickAll();

    virtual void onTimeTick() = 0;
};

#endif
